#!/bin/bash
# DICOM drawing benchmark. $1: the benchmark build folder (with
# bin/dicom_bench and bin/vexatool). Makes 512 x 512 files as devices send
# them: a CT-like 16-bit file with 1000 private elements (uncompressed, JPEG
# lossless, JPEG-LS, RLE), an ultrasound-like colour picture (RGB, JPEG
# baseline in YBR 4:2:2, RLE), a grey picture behind nested sequences of
# undefined length and a three-frame clip (uncompressed, JPEG baseline).
# Then, on one core, for every file:
#   1. in process: the station's page reading against dcmtk doing
#      dcmj2pnm's work (load, decode frame 1, render to 8 bits);
#   2. whole programs: vexatool dicom --png against dcmj2pnm +on (dcml2pnm
#      for JPEG-LS, which dcmj2pnm cannot read), best wall time of several
#      runs, and each less the program's own start and end (its run on a
#      one-pixel file), which is the time it takes to draw the frame.
# Prints all three and the ratios; RATIO lines (targets on the drawing,
# in process and in the programs) for scripts/bench.sh.
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
bench="$build/bin/dicom_bench"
vexatool="$build/bin/vexatool"
wall_runs="${DICOMBENCH_RUNS:-15}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

pin=()
if command -v taskset >/dev/null 2>&1; then
  pin=(taskset -c 0)
fi

files="$work/files"
mkdir -p "$files"
"$bench" --make "$files"
mkdir -p "$work/tiny"
mv "$files/tiny.dcm" "$work/tiny/tiny.dcm"
dcmcrle "$work/tiny/tiny.dcm" "$work/tiny/tiny-rle.dcm"
convert -size 512x512 gradient:'#203040'-'#f0d0a0' \
  -fill '#c04040' -draw "circle 256,256 256,120" -fill '#40c040' -draw "rectangle 40,380 200,470" \
  -type TrueColor BMP3:"$work/us.bmp"
img2dcm -i BMP "$work/us.bmp" "$files/us-rgb.dcm"
dcmcjpeg +eb "$files/us-rgb.dcm" "$files/us-jpeg.dcm"
dcmcrle "$files/us-rgb.dcm" "$files/us-rle.dcm"
dcmcjpeg +e1 "$files/ct.dcm" "$files/ct-lossless.dcm"
dcmcjpls "$files/ct.dcm" "$files/ct-jpegls.dcm"
dcmcrle "$files/ct.dcm" "$files/ct-rle.dcm"
dcmcjpeg +eb "$files/clip.dcm" "$files/clip-jpeg.dcm"

echo "== in process, $(ls "$files" | wc -l) files of 512 x 512"
"${pin[@]}" "$bench" --files "$files" --benchmark_min_time=0.5 --benchmark_repetitions=5 \
  --benchmark_out="$work/ours.csv" --benchmark_out_format=csv
# The best CPU time (column 4, ms) of one benchmark's repetitions: the
# machine is shared, and other work only ever adds time.
csv_ms() {
  awk -F, -v name="\"$1/" 'index($1, name) == 1 && $1 !~ /_(mean|median|stddev|cv)"$/ {
    if (best == "" || $4 < best) best = $4 } END { print best }' "$work/ours.csv"
}

# The window dcmj2pnm must use to draw what the station draws: our reader
# spreads 16-bit values from minimum to maximum; dcmtk, drawing for the
# station, uses the file's first window.
options_for() {
  case "$1" in
    ct.dcm) echo "+Wm" ;;
    ct-*) echo "+Wi 1" ;;
    *) echo "" ;;
  esac
}

best_wall() { # command...: the best wall time of $wall_runs runs, in ms
  # Wall time to a microsecond: the kernel counts a process's CPU time in
  # scheduler ticks of several milliseconds, as coarse as a frame's drawing,
  # so the difference of two such counts said nothing. On the pinned core of
  # a quiet machine the best wall time is the program's own work.
  local best="" start end
  for ((i = 0; i < wall_runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    end=$EPOCHREALTIME
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN {
      ms = (e - s) * 1000; if (b == "" || ms < b) b = ms; printf "%.2f", b }')
  done
  echo "$best"
}

# What each program costs to start and end, from its run on one pixel; the
# drawing of a frame is a run's time less that. dcmtk's programs load its
# data dictionary at every start; vexatool only when dcmtk draws, so its
# start is measured both ways (one uncompressed pixel, one RLE pixel).
tiny="$work/tiny/tiny.dcm"
start_ours=$(best_wall "${pin[@]}" "$vexatool" dicom --png "$work/tiny.png" "$tiny")
start_second=$(best_wall "${pin[@]}" "$vexatool" dicom --png "$work/tiny.png" "$work/tiny/tiny-rle.dcm")
start_dcmj2pnm=$(best_wall "${pin[@]}" dcmj2pnm +on "$tiny" "$work/tiny.png")
start_dcml2pnm=$(best_wall "${pin[@]}" dcml2pnm +on "$tiny" "$work/tiny.png")
echo
echo "== whole programs: start and end on one pixel, best wall ms: vexatool $start_ours (our reader)," \
  "$start_second (dcmtk), dcmj2pnm $start_dcmj2pnm, dcml2pnm $start_dcml2pnm"
echo
printf "%-20s %9s %9s %6s   %9s %9s %6s   %9s %9s %6s\n" "" "in process" "" "" "whole program" "" "" \
  "drawing (program less start-up)" "" ""
printf "%-20s %9s %9s %6s   %9s %9s %6s   %9s %9s %6s\n" "file, ms (CPU / wall)" "station" "dcmtk" "ratio" \
  "vexatool" "dcmj2pnm" "ratio" "vexatool" "dcmj2pnm" "ratio"
ratios=()
for path in "$files"/*.dcm; do
  name="$(basename "$path")"
  station=$(csv_ms "BM_Station/$name")
  peer=$(csv_ms "BM_Dcmtk/$name")
  checker=dcmj2pnm
  [[ "$name" == *jpegls* ]] && checker=dcml2pnm
  read -r -a opts <<<"$(options_for "$name")"
  "$vexatool" dicom --png "$work/ours.png" "$path" >/dev/null 2>"$work/renderer.txt"
  "$checker" +on "${opts[@]}" "$path" "$work/theirs.png"
  tool=$(best_wall "${pin[@]}" "$vexatool" dicom --png "$work/ours.png" "$path")
  theirs=$(best_wall "${pin[@]}" "$checker" +on "${opts[@]}" "$path" "$work/theirs.png")
  drawer=$(sed -n 's/^vexatool dicom: frame 1 drawn by //p' "$work/renderer.txt")
  start_checker=$start_dcmj2pnm
  [ "$checker" = dcml2pnm ] && start_checker=$start_dcml2pnm
  start_vexatool=$start_second
  [ "$drawer" = "the station's reader" ] && start_vexatool=$start_ours
  line=$(awk -v n="$name" -v s="$station" -v p="$peer" -v t="$tool" -v c="$theirs" -v st="$start_vexatool" \
    -v sc="$start_checker" -v d="$drawer" 'BEGIN {
    dt = t - st; dc = c - sc
    # Below a millisecond the runs of two programs cannot tell one drawing
    # from another (the in-process line does); such a drawing counts as one.
    if (dt < 1) dt = 1
    if (dc < 1) dc = 1
    printf "%-20s %9.2f %9.2f %6.2f   %9.2f %9.2f %6.2f   %9.2f %9.2f %6.2f   (%s)\n", n, s, p, s / p, t, c, t / c, dt, dc, dt / dc, d
    printf "RATIO dicom: %s, page drawing / dcmtk in process\t%.2f\t<=\t1.5\n", n, s / p
    printf "RATIO dicom: %s, vexatool dicom --png / dcmj2pnm, start-up left out\t%.2f\t<=\t1.5\n", n, dt / dc }')
  echo "$line" | head -n 1
  ratios+=("$(echo "$line" | tail -n 2)")
done
echo
printf "%s\n" "${ratios[@]}"

# The same files in the other syntaxes and sequence encodings devices use,
# and every one of them counted: what dcmtk draws, the station must draw.
varied="$work/varied"
mkdir -p "$varied"
cp "$files"/*.dcm "$varied"/
for name in ct us-rgb sequences clip; do
  dcmconv +ti "$files/$name.dcm" "$varied/$name-implicit.dcm"
  dcmconv +tb "$files/$name.dcm" "$varied/$name-big.dcm"
  dcmconv +td "$files/$name.dcm" "$varied/$name-deflated.dcm"
  dcmconv -e "$files/$name.dcm" "$varied/$name-undefined-lengths.dcm"
done
dcmdjpeg +cn "$files/us-jpeg.dcm" "$varied/us-ybr.dcm"
dcmdjpeg +cn +pl "$files/us-jpeg.dcm" "$varied/us-ybr-plane.dcm"
dcmcjpls +en "$files/us-rgb.dcm" "$varied/us-jpegls-near.dcm"
dcmcjpeg +ee "$files/ct.dcm" "$varied/ct-extended.dcm"
dcmcjpeg +ep "$files/us-rgb.dcm" "$varied/us-progressive.dcm"
echo
echo "== a varied collection made with dcmtk's programs"
"$(dirname "$0")/collection.sh" "$vexatool" "$varied"
