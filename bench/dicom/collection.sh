#!/bin/bash
# Counts over a collection of DICOM files (every file under DIR): how many
# the station draws (vexatool dicom --png, our reader then dcmtk), how many
# dcmj2pnm draws (or dcml2pnm, its JPEG-LS sibling), which files dcmj2pnm
# draws that the station does not, and any crash or hang of either program
# (60 seconds a file). Prints RATIO lines for scripts/bench.sh.
#   collection.sh VEXATOOL DIR
set -uo pipefail
vexatool="${1:?usage: collection.sh VEXATOOL DIR}"
dir="${2:?usage: collection.sh VEXATOOL DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

total=0; station=0; ours=0; peer=0; missed=0; broken=0
while IFS= read -r -d '' file; do
  total=$((total + 1))
  timeout 60 "$vexatool" dicom --png "$work/s.png" "$file" >/dev/null 2>"$work/s.txt"
  s=$?
  timeout 60 dcmj2pnm "$file" "$work/d.pnm" >/dev/null 2>&1
  d=$?
  if [ $d -ne 0 ]; then
    timeout 60 dcml2pnm "$file" "$work/d.pnm" >/dev/null 2>&1
    l=$?
    [ $l -eq 0 ] && d=0
    [ $l -ge 124 ] && d=$l
  fi
  # vexatool: 0 drawn, 1 unreadable, 3 not drawn; dcmtk's programs: 0 or 1.
  if [ $s -gt 3 ] || [ $d -gt 1 ]; then
    broken=$((broken + 1))
    echo "crashed or hung: $file (vexatool $s, dcmtk $d)"
  fi
  [ $s -eq 0 ] && station=$((station + 1))
  grep -q "drawn by the station's reader" "$work/s.txt" && ours=$((ours + 1))
  [ $d -eq 0 ] && peer=$((peer + 1))
  if [ $d -eq 0 ] && [ $s -ne 0 ]; then
    missed=$((missed + 1))
    echo "dcmtk draws, the station does not: $file"
  fi
done < <(find "$dir" -type f -print0 | sort -z)

echo "$total files: the station draws $station ($ours by our reader, $((station - ours)) by dcmtk);" \
  "dcmj2pnm (dcml2pnm for JPEG-LS) draws $peer"
printf "RATIO dicom collection: files dcmtk draws and the station misses\t%d\t<=\t0\n" "$missed"
printf "RATIO dicom collection: files that crash or hang a program\t%d\t<=\t0\n" "$broken"
