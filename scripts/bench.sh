#!/bin/bash
# Builds the benchmarks into build-bench/ and runs each benchmark script of
# bench/ (they print their figures and ratios).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)"
for script in "$root"/bench/*/run.sh; do
  [ -x "$script" ] || continue
  echo "== $script"
  "$script" "$root/build-bench"
done
