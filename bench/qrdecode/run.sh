#!/bin/bash
# QR decoding benchmark. $1: the benchmark build folder (with bin/vexatool,
# bin/qrdecode_bench, bin/qrscanset and bin/qrscanset_bench). In the same
# run:
#   1. the scanned cover-sheet set (frames and A4 pages at 200 dpi, made by
#      the tests' generator): how many each engine reads (ours, the
#      station's two engines, zxing-cpp, zbarimg), wrong texts, and the
#      processor time of a frame against libzbar and of a page against
#      zxing-cpp, on one core;
#   2. clean frames (300 x 300 pixels, as an operator frames a cover
#      sheet's code): the decode in one process, ours against libzbar
#      (Google Benchmark);
#   3. the whole process: `vexatool qr-decode` against `zbarimg`.
# Prints the times and the ratios (below 1: ours is faster).
# QRBENCH_RUNS sets the number of process runs per image (default 40).
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
tool="$build/bin/vexatool"
bench="$build/bin/qrdecode_bench"
runs="${QRBENCH_RUNS:-40}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

pin=()
if command -v taskset >/dev/null 2>&1; then
  pin=(taskset -c 0)
fi

echo "== scanned cover sheets: every engine on the same files"
"$build/bin/qrscanset" "$work/set" >/dev/null
status=0
"${pin[@]}" "$build/bin/qrscanset_bench" "$work/set" || status=$?
echo

# Frames: a version 1 symbol (level L, bytes, as the cover sheet prints it)
# upright, turned, cut from a JPEG cover page, and a version 6 symbol.
qrencode -t PNG -l L -v 1 -8 -s 8 -m 4 -o "$work/sym1.png" 12345678
convert "$work/sym1.png" -background white -gravity center -extent 300x300 "$work/v1-300.png"
convert "$work/sym1.png" -background white -rotate 7 -gravity center -extent 300x300 "$work/v1-300-turned.png"
convert -size 1240x1754 xc:white -fill black -draw "rectangle 420,180 1100,200" -draw "rectangle 420,280 900,300" \
  "$work/sym1.png" -geometry +120+120 -composite -quality 75 "$work/cover.jpg"
convert "$work/cover.jpg" -crop 300x300+86+86 +repage "$work/v1-300-cover.png"
qrencode -t PNG -l M -v 6 -8 -s 6 -m 4 -o "$work/sym6.png" "HP0001_12345678_1_2024_05_31 patient chart cover sheet"
convert "$work/sym6.png" -background white -gravity center -extent 300x300 "$work/v6-300.png"
images=("$work/v1-300.png" "$work/v1-300-turned.png" "$work/v1-300-cover.png" "$work/v6-300.png")

echo "== decode in one process"
"$bench" --benchmark_min_time=0.3 "${images[@]}"

# "wall cpu" of one run of a command, in milliseconds (means over $runs).
mean_ms() {
  "$@" >/dev/null 2>&1 || true # warm the caches
  local TIMEFORMAT='%R %U %S' t
  t="$( { time (for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1 || true; done) ; } 2>&1 )"
  awk -v n="$runs" -v t="$t" 'BEGIN { split(t, a, " "); printf "%.2f %.2f", a[1] * 1000 / n, (a[2] + a[3]) * 1000 / n }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

echo
echo "== whole process, mean of $runs runs: wall / processor ms (ratio below 1: ours faster)"
printf '%-20s %-10s %-10s %17s %17s %11s %11s\n' image ours zbarimg "vexatool" "zbarimg" "ratio wall" "ratio cpu"
summary=()
for image in "${images[@]}"; do
  ours_text="$("$tool" qr-decode "$image" 2>/dev/null || echo "(failed)")"
  zbar_text="$(zbarimg --quiet --raw "$image" 2>/dev/null || echo "(failed)")"
  read -r ours_wall ours_cpu <<<"$(mean_ms "$tool" qr-decode "$image")"
  read -r zbar_wall zbar_cpu <<<"$(mean_ms zbarimg --quiet --raw "$image")"
  printf '%-20s %-10.10s %-10.10s %8s / %6s %8s / %6s %11s %11s\n' "$(basename "$image")" "$ours_text" "$zbar_text" \
    "$ours_wall" "$ours_cpu" "$zbar_wall" "$zbar_cpu" "$(ratio "$ours_wall" "$zbar_wall")" "$(ratio "$ours_cpu" "$zbar_cpu")"
  summary+=("$(printf 'RATIO qrdecode: vexatool qr-decode %s / zbarimg (wall)\t%s\t<=\t1.0' "$(basename "$image")" "$(ratio "$ours_wall" "$zbar_wall")")")
done
printf '%s\n' "${summary[@]}"
exit "$status"
