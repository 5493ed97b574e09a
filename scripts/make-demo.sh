#!/bin/bash
# Prepares a demo station under DIR (default: demo/ in the repository) unless
# it exists: a station folder with an empty chart table, a settings file of
# its own (the user's real settings are never touched), a scanner folder with
# a few generated pages (the first a cover sheet whose QR code holds the demo
# patient number) and an empty chart base folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
demo="${1:-$root/demo}"
tool="$root/build/bin/vexatool"
patient=12345

if [ -e "$demo/station/VexaFileDB.db" ]; then
  exit 0
fi
echo "demo: preparing $demo"
mkdir -p "$demo/station" "$demo/config/orbel" "$demo/scanner" "$demo/charts"

"$tool" init-db "$demo/station"
"$tool" settings --file "$demo/config/orbel/VexaFilePlus14.reg" \
  --set "ScannerDir=$demo/scanner" \
  --set "Target=$demo/charts" \
  --set "FileOpenDir=$demo/scanner" \
  --set "CsvFolder=$demo" \
  --set "LogOutFolder=$demo" \
  --set "HPCode=0001" \
  --set "KeyWordUse=1" \
  --set "UseKeyLabel1=1" --set "KeyLabel1=診療科" \
  --set "UseKeyLabel2=1" --set "KeyLabel2=文書種別" \
  --set "UseKeyLabel3=1" --set "KeyLabel3=備考" >/dev/null
printf '内科\r\n外科\r\n小児科\r\n' | iconv -f UTF-8 -t CP932 > "$demo/station/Key1.txt"
printf '外来カルテ\r\n入院カルテ\r\n検査結果\r\n' | iconv -f UTF-8 -t CP932 > "$demo/station/Key2.txt"

font="$(fc-match -f '%{file}' 'Noto Sans CJK JP')"
page() { # name, title, body
  convert -size 1240x1754 xc:white -font "$font" -fill black \
    -pointsize 56 -annotate +120+200 "$2" \
    -pointsize 32 -annotate +120+320 "$3" \
    -stroke gray60 -strokewidth 2 -draw "line 120,360 1120,360" \
    ${4:-} "$demo/scanner/$1"
}
# Cover sheet: patient number as a version 1, level L, byte-mode QR code.
qrencode -t PNG -l L -v 1 -8 -s 8 -m 4 -o "$demo/cover-qr.png" "$patient"
convert -size 1240x1754 xc:white -font "$font" -fill black \
  -pointsize 56 -annotate +420+200 "カルテ表紙" \
  -pointsize 36 -annotate +420+300 "患者番号  $patient" \
  -pointsize 36 -annotate +420+370 "氏名  見本 太郎" \
  "$demo/cover-qr.png" -geometry +120+120 -composite \
  "$demo/scanner/page01.jpg"
rm -f "$demo/cover-qr.png"
page page02.jpg "外来診療録  1/2" "主訴: 咳嗽、発熱 (見本)"
page page03.png "外来診療録  2/2" "処方: 見本の記載"
page page04.tif "検査結果" "血液検査 (見本)" "-compress lzw"
# (TIFF pages are LZW-compressed as scanners write them.)
