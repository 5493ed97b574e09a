#!/bin/bash
# Save benchmark. $1: the benchmark build folder (with bin/filing_bench).
# Makes 19 A4 300-dpi JPEG scans, then in the same run, on one core:
#   1. a whole save of the 19 pages (stretch on, quality 80);
#   2. the same save with stretch off, the station's default: each page is
#      too large for the page and scaled down to fit, to the same 633 x 896;
#   3. the decode-scale-encode limit of TurboJPEG on the same pages
#      (scaled decode, resample to the placed 633 x 896, encode at 80);
#   4. ImageMagick writing the same PDF (each page resized to 633 x 896 on a
#      700 x 1000 page, JPEG quality 80).
# Times are CPU time (user + system) so that other work on the machine does
# not blur them; wall times are printed beside. Prints the ratios
# save / limit (for both saves) and ImageMagick / save.
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
bench="$build/bin/filing_bench"
runs="${FILINGBENCH_RUNS:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

pin=()
if command -v taskset >/dev/null 2>&1; then
  pin=(taskset -c 0) # one core for all three, as the targets are stated
fi

"$bench" --make-pages "$work/pages"
shopt -s nullglob
pages=("$work"/pages/*.jpg)
count=${#pages[@]}

echo "== save and decode-scale-encode limit ($count pages)"
"${pin[@]}" "$bench" --pages "$work/pages" --benchmark_min_time=3 \
  --benchmark_out="$work/ours.csv" --benchmark_out_format=csv

# Column of a benchmark's row in the CSV output (3: real time, 4: CPU time; ms).
csv_ms() { awk -F, -v name="\"$1" -v col="$2" 'index($1, name "/") == 1 || $1 == name "\"" { print $col }' "$work/ours.csv"; }
save_cpu=$(csv_ms BM_Save/stretched 4)
save_wall=$(csv_ms BM_Save/stretched 3)
fitted_cpu=$(csv_ms BM_Save/fitted 4)
fitted_wall=$(csv_ms BM_Save/fitted 3)
limit_cpu=$(csv_ms BM_DecodeScaleEncodeLimit 4)
limit_wall=$(csv_ms BM_DecodeScaleEncodeLimit 3)

# Each page is resized as soon as it is read (in parentheses), so that only
# one full-size scan is held at a time, within the policy's memory limits.
# Debian's ImageMagick policy refuses its PDF coder (reading PDFs would run
# Ghostscript); its PDF/A coder writes the same kind of file without it.
im_args=(-density 72)
for page in "${pages[@]}"; do
  im_args+=("(" "$page" -resize '633x896!' ")")
done
im_args+=(-repage 700x1000+33+71 -quality 80 -compress jpeg "PDFA:$work/imagemagick.pdf")

echo
echo "== ImageMagick writing the same PDF, best of $runs runs"
im_cpu=0
im_wall=0
TIMEFORMAT='%U %S %R'
for ((i = 0; i < runs; i++)); do
  read -r user sys real < <({ time "${pin[@]}" convert "${im_args[@]}" 2>"$work/convert.err"; } 2>&1)
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.1f", (u + s) * 1000 }')
  wall=$(awk -v r="$real" 'BEGIN { printf "%.1f", r * 1000 }')
  if awk -v a="$cpu" -v b="$im_cpu" 'BEGIN { exit !(b == 0 || a < b) }'; then
    im_cpu=$cpu
    im_wall=$wall
  fi
done
if [ -s "$work/convert.err" ]; then
  cat "$work/convert.err" >&2
fi
if command -v qpdf >/dev/null 2>&1; then
  echo "ImageMagick's PDF: $(qpdf --show-npages "$work/imagemagick.pdf") pages"
fi

echo
awk -v n="$count" -v sc="$save_cpu" -v sw="$save_wall" -v fc="$fitted_cpu" -v fw="$fitted_wall" \
  -v lc="$limit_cpu" -v lw="$limit_wall" -v mc="$im_cpu" -v mw="$im_wall" 'BEGIN {
  printf "%-28s %12s %12s %12s\n", "", "CPU ms", "CPU ms/page", "wall ms"
  printf "%-28s %12.1f %12.1f %12.1f\n", "save (ours), stretch on", sc, sc / n, sw
  printf "%-28s %12.1f %12.1f %12.1f\n", "save (ours), stretch off", fc, fc / n, fw
  printf "%-28s %12.1f %12.1f %12.1f\n", "decode-scale-encode limit", lc, lc / n, lw
  printf "%-28s %12.1f %12.1f %12.1f\n", "ImageMagick", mc, mc / n, mw
  printf "save / limit:       %.2f  (target: at most 1.3)\n", sc / lc
  printf "save, stretch off / limit: %.2f  (target: at most 1.3)\n", fc / lc
  printf "ImageMagick / save: %.2f  (target: at least 5)\n", mc / sc
  printf "RATIO filing: save / decode-scale-encode limit\t%.2f\t<=\t1.3\n", sc / lc
  printf "RATIO filing: save, stretch off / decode-scale-encode limit\t%.2f\t<=\t1.3\n", fc / lc
  printf "RATIO filing: ImageMagick / save\t%.2f\t>=\t5\n", mc / sc
}'
