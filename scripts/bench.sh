#!/bin/bash
# Builds the benchmarks into build-bench/ and runs each benchmark script of
# bench/ (they print their figures and ratios), then ends with one table of
# every ratio against its target, MISSED where a target is missed.
#
# A benchmark reports a ratio for the table with one line of its own:
#   RATIO <benchmark>: <what>\t<value>\t<= or >=\t<target>
#
#   scripts/bench.sh [BENCHMARK...]     e.g. scripts/bench.sh intake filing
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)"

scripts=()
if [ $# -gt 0 ]; then
  for name in "$@"; do scripts+=("$root/bench/$name/run.sh"); done
else
  scripts=("$root"/bench/*/run.sh)
fi

ratios="$(mktemp)"
log="$(mktemp)"
trap 'rm -f "$ratios" "$log"' EXIT
failed=()
for script in "${scripts[@]}"; do
  [ -x "$script" ] || { echo "no benchmark script $script" >&2; exit 2; }
  echo "== $script"
  status=0
  "$script" "$root/build-bench" 2>&1 | tee "$log" || status=$?
  grep '^RATIO ' "$log" >>"$ratios" || true
  [ "$status" -eq 0 ] || failed+=("$(basename "$(dirname "$script")")")
done

echo
echo "== summary: every ratio against its target"
awk -F'\t' '
  { sub(/^RATIO /, "", $1)
    value = $2; op = $3; target = $4
    ok = (value != "" && value != "-") && ((op == "<=" && value + 0 <= target + 0) || (op == ">=" && value + 0 >= target + 0))
    if (!ok) missed++
    printf "%-64s %8s   %s %-6s %s\n", $1, value, op, target, ok ? "" : "MISSED" }
  END { printf "%d ratio(s), %d missed\n", NR, missed }' "$ratios"
if [ ${#failed[@]} -gt 0 ]; then
  echo "benchmarks that failed: ${failed[*]}"
  exit 1
fi
