#!/bin/bash
# Intake thumbnail benchmark. $1: the benchmark build folder (with
# bin/intake_bench). Makes 20 A4 300-dpi JPEG scans with ImageMagick, then in
# the same run, on one core:
#   1. the intake's 192-pixel thumbnails of the 20 pages;
#   2. the scaled-decode limit: TurboJPEG decode at 1/8 plus resampling;
#   3. vipsthumbnail -s 192 on the same files (one process for all pages).
# Times are CPU time (user + system), so other work on the machine does not
# blur them; wall times are printed beside. Prints the ratios.
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
bench="$build/bin/intake_bench"
runs="${INTAKEBENCH_RUNS:-5}"
count=20
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

pin=()
if command -v taskset >/dev/null 2>&1; then
  pin=(taskset -c 0)
fi

# A scanned page: paper grain, a heading, lines of text and a ruled table,
# 2480 x 3508 pixels (A4 at 300 dpi), JPEG quality 85 as scanners write.
mkdir -p "$work/pages"
font="$(fc-match -f '%{file}' 'Noto Sans CJK JP' 2>/dev/null || true)"
fontargs=()
[ -n "$font" ] && fontargs=(-font "$font")
convert -size 2480x3508 xc:'#f7f5f0' -seed 7 -attenuate 0.6 +noise Gaussian "$work/paper.png"
body=()
for ((y = 700; y < 3200; y += 90)); do
  body+=(-annotate "+200+$y" "外来診療録  所見と処方の記載  line $y  0123456789")
done
for ((i = 1; i <= count; i++)); do
  convert "$work/paper.png" "${fontargs[@]}" -fill '#202020' \
    -pointsize 96 -annotate +200+400 "診療録 page $i" -pointsize 48 "${body[@]}" \
    -stroke '#404040' -strokewidth 3 -draw "line 200,520 2280,520" -draw "rectangle 200,3250 2280,3400" \
    -density 300 -quality 85 "$(printf '%s/pages/page%02d.jpg' "$work" "$i")"
done
size=$(du -sk "$work/pages" | cut -f1)
echo "== $count pages, $((size / count)) kB a page"

"${pin[@]}" "$bench" --pages "$work/pages" --benchmark_min_time=2 \
  --benchmark_out="$work/ours.csv" --benchmark_out_format=csv

# Column of a benchmark's row in the CSV output (3: real time, 4: CPU time; ms).
csv_ms() { awk -F, -v name="\"$1" -v col="$2" 'index($1, name "/") == 1 || $1 == name "\"" { print $col }' "$work/ours.csv"; }
ours_cpu=$(csv_ms BM_IntakeThumbnails 4)
ours_wall=$(csv_ms BM_IntakeThumbnails 3)
limit_cpu=$(csv_ms BM_ScaledDecodeLimit 4)
limit_wall=$(csv_ms BM_ScaledDecodeLimit 3)

echo
echo "== vipsthumbnail -s 192, best of $runs runs"
mkdir -p "$work/vips"
vips_cpu=0
vips_wall=0
TIMEFORMAT='%U %S %R'
for ((i = 0; i < runs; i++)); do
  read -r user sys real < <({ time "${pin[@]}" vipsthumbnail -s 192 -o "$work/vips/%s.jpg" "$work"/pages/*.jpg; } 2>&1)
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.1f", (u + s) * 1000 }')
  wall=$(awk -v r="$real" 'BEGIN { printf "%.1f", r * 1000 }')
  if awk -v a="$cpu" -v b="$vips_cpu" 'BEGIN { exit !(b == 0 || a < b) }'; then
    vips_cpu=$cpu
    vips_wall=$wall
  fi
done
echo "vipsthumbnail made $(ls "$work/vips" | wc -l) thumbnails"

echo
awk -v n="$count" -v oc="$ours_cpu" -v ow="$ours_wall" -v lc="$limit_cpu" -v lw="$limit_wall" \
  -v vc="$vips_cpu" -v vw="$vips_wall" 'BEGIN {
  printf "%-30s %12s %12s %12s\n", "", "CPU ms", "CPU ms/page", "wall ms"
  printf "%-30s %12.1f %12.1f %12.1f\n", "intake thumbnails (ours)", oc, oc / n, ow
  printf "%-30s %12.1f %12.1f %12.1f\n", "TurboJPEG 1/8 + resample", lc, lc / n, lw
  printf "%-30s %12.1f %12.1f %12.1f\n", "vipsthumbnail -s 192", vc, vc / n, vw
  printf "ours / limit:         %.2f  (target: at most 1.2)\n", oc / lc
  printf "ours / vipsthumbnail: %.2f  (target: at most 1.0)\n", oc / vc
  printf "RATIO intake: thumbnails / scaled-decode limit\t%.2f\t<=\t1.2\n", oc / lc
  printf "RATIO intake: thumbnails / vipsthumbnail\t%.2f\t<=\t1.0\n", oc / vc
}'
