#!/bin/bash
# Encodes 1,000 version-1 patient-number symbols with our encoder and with
# Debian's libqrencode in the same run, and prints the time per symbol and
# the ratio (ours / libqrencode) for encoding alone and for encoding plus
# painting a bitmap. $1: the benchmark build folder.
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR}"
ours="$build/bin/cover_bench"
theirs="$build/bin/cover_libqrencode_bench"
for program in "$ours" "$theirs"; do
  [ -x "$program" ] || { echo "missing $program (build with -DVEXA_BUILD_BENCH=ON)" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen
repetitions=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=csv)
results="$({ "$ours" "${repetitions[@]}"; "$theirs" "${repetitions[@]}"; } 2>/dev/null)"

# Median real time of one iteration (1,000 symbols) in milliseconds.
median() {
  echo "$results" | awk -F, -v name="\"$1_median\"" '$1 == name { print $3 }'
}
ours_encode=$(median BM_EncodeOnly)
ours_paint=$(median BM_EncodeAndPaint)
lib_encode=$(median BM_LibqrencodeEncodeOnly)
lib_paint=$(median BM_LibqrencodeEncodeAndPaint)

awk -v oe="$ours_encode" -v op="$ours_paint" -v le="$lib_encode" -v lp="$lib_paint" 'BEGIN {
  printf "QR codes of 1,000 patient numbers (version 1-L, 8-bit bytes), median of 5 runs\n"
  printf "%-26s %14s %14s %8s\n", "", "ours ms/symbol", "libqrencode", "ratio"
  printf "%-26s %14.4f %14.4f %8.2f\n", "encoding", oe / 1000, le / 1000, oe / le
  printf "%-26s %14.4f %14.4f %8.2f\n", "encoding + bitmap", op / 1000, lp / 1000, op / lp
  printf "(ratio below 1: ours is faster)\n"
  printf "RATIO cover: encoding / libqrencode\t%.2f\t<=\t1.0\n", oe / le
  printf "RATIO cover: encoding + bitmap / libqrencode\t%.2f\t<=\t1.0\n", op / lp
}'
