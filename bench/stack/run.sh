#!/bin/bash
# Stack filing benchmark. $1: the benchmark build folder (with bin/vexatool
# and bin/filing_bench). Makes a stack of 300 A4 300-dpi JPEG scans, a cover
# sheet in front of every ten pages (30 charts), then, in the same run:
#   1. `vexatool file-stack` filing the whole stack (both cores), wall time;
#   2. the single-page save limit on one core: TurboJPEG's decode-scale-
#      encode of the same kind of scans (filing_bench), CPU time per page;
#   3. a peer pipeline doing the same job with standard tools on both cores:
#      zbarimg finds the covers, img2pdf writes each chart.
# Prints pages per second and the ratios
#   ours per page / one-core limit per page   (target: at most 0.7)
#   peer pipeline / ours                      (target: at least 1)
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
tool="$build/bin/vexatool"
filing="$build/bin/filing_bench"
runs="${STACKBENCH_RUNS:-2}"
charts="${STACKBENCH_CHARTS:-30}"
per_chart=10 # the cover and nine pages
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== making $((charts * per_chart)) A4 300-dpi pages, a cover every $per_chart"
"$filing" --make-pages "$work/pages" >/dev/null
mapfile -t scans < <(ls "$work"/pages/*.jpg)
mkdir -p "$work/stack"
n=0
for ((c = 0; c < charts; c++)); do
  patient=$((1001 + c))
  n=$((n + 1))
  qrencode -t PNG -l M -s 12 -m 4 -o "$work/qr.png" "$patient"
  convert -size 2480x3508 xc:white "$work/qr.png" -geometry +240+240 -composite \
    -density 300 -quality 90 "$work/stack/$(printf 'p%04d.jpg' "$n")"
  for ((k = 1; k < per_chart; k++)); do
    n=$((n + 1))
    cp "${scans[$(((c * per_chart + k) % ${#scans[@]}))]}" "$work/stack/$(printf 'p%04d.jpg' "$n")"
  done
done
pages=$n

station() { # a fresh station whose scanner folder holds the stack: $1 folder
  rm -rf "$1"
  mkdir -p "$1/station" "$1/config/orbel" "$1/charts"
  cp -r "$work/stack" "$1/scanner"
  "$tool" init-db "$1/station" >/dev/null
  "$tool" settings --file "$1/config/orbel/VexaFilePlus14.reg" \
    --set "ScannerDir=$1/scanner" --set "Target=$1/charts" --set "HPCode=0001" >/dev/null
}

now_ms() { date +%s%3N; }

echo "== vexatool file-stack, best of $runs runs"
ours=0
for ((i = 0; i < runs; i++)); do
  station "$work/run"
  start=$(now_ms)
  status=0
  XDG_CONFIG_HOME="$work/run/config" "$tool" file-stack --station-dir "$work/run/station" \
    >"$work/filed.txt" 2>"$work/filed.err" || status=$?
  ms=$(($(now_ms) - start))
  filed=$(grep -c '^filed' "$work/filed.txt" || true)
  if [ "$status" -ne 0 ] || [ "$filed" -ne "$charts" ]; then
    echo "file-stack exit $status, $filed of $charts charts filed" >&2
    cat "$work/filed.err" >&2
    exit 1
  fi
  if [ "$ours" -eq 0 ] || [ "$ms" -lt "$ours" ]; then ours=$ms; fi
done
in_charts=$(find "$work/run/charts" -name '*.pdf' -exec qpdf --show-npages {} \; | awk '{ s += $1 } END { print s }')
echo "charts: $filed, pages in them: $in_charts"

echo "== one-core decode-scale-encode limit"
taskset -c 0 "$filing" --pages "$work/pages" --benchmark_filter=BM_DecodeScaleEncodeLimit \
  --benchmark_min_time=2 --benchmark_out="$work/limit.csv" --benchmark_out_format=csv >/dev/null
limit_cpu=$(awk -F, 'index($1, "\"BM_DecodeScaleEncodeLimit") == 1 { print $4 }' "$work/limit.csv")
limit_page=$(awk -v c="$limit_cpu" -v n="${#scans[@]}" 'BEGIN { printf "%.2f", c / n }')

echo "== peer: zbarimg finds the covers, img2pdf writes the charts (both cores), best of $runs runs"
peer=0
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/peer"
  mkdir -p "$work/peer"
  start=$(now_ms)
  # zbarimg reads every page and names the symbols it found on each: two
  # processes, one per core, each on half the pages.
  mapfile -t all < <(ls "$work"/stack/*.jpg)
  half=$(((${#all[@]} + 1) / 2))
  zbarimg -q --xml "${all[@]:0:half}" >"$work/peer/found1.xml" 2>/dev/null &
  zbarimg -q --xml "${all[@]:half}" >"$work/peer/found2.xml" 2>/dev/null &
  wait
  awk -v dir="$work/stack" -v out="$work/peer" '
    /<source href=/ { match($0, /href=.[^"'"'"']*/); file = substr($0, RSTART + 6, RLENGTH - 6) }
    /<data>/ { match($0, /CDATA\[[0-9]+/); code[file] = substr($0, RSTART + 6, RLENGTH - 6) }
    END { n = 0; while (((("ls " dir "/*.jpg") | getline f)) > 0) { if (f in code) chart = code[f]; if (chart != "") print f > (out "/" chart ".list") } }' \
    "$work/peer/found1.xml" "$work/peer/found2.xml"
  ls "$work"/peer/*.list | xargs -P 2 -I{} sh -c 'img2pdf $(cat "{}") -o "{}.pdf"'
  ms=$(($(now_ms) - start))
  if [ "$peer" -eq 0 ] || [ "$ms" -lt "$peer" ]; then peer=$ms; fi
done
peer_charts=$(ls "$work"/peer/*.pdf | wc -l)
echo "peer charts: $peer_charts"

awk -v p="$pages" -v ours="$ours" -v lim="$limit_page" -v peer="$peer" 'BEGIN {
  printf "%-36s %10s %10s\n", "", "ms", "ms/page"
  printf "%-36s %10d %10.2f\n", "file-stack (wall)", ours, ours / p
  printf "%-36s %10s %10.2f\n", "decode-scale-encode, one core (cpu)", "", lim
  printf "%-36s %10d %10.2f\n", "zbarimg + img2pdf (wall)", peer, peer / p
  printf "pages per second: %.1f\n", p * 1000 / ours
  printf "RATIO stack: file-stack per page / one-core save limit\t%.2f\t<=\t0.7\n", (ours / p) / lim
  printf "RATIO stack: zbarimg + img2pdf / file-stack\t%.2f\t>=\t1.0\n", peer / ours
}'
