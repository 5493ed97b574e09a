#!/bin/bash
# Times the chart database checks on a generated station (100,000 chart
# files and as many table rows by default) on both back-ends of the chart
# table, the station's SQLite file and a table on a throwaway PostgreSQL
# cluster (scripts/pg-test-cluster.sh), each against the bare work on the
# same back-end in the same run: `find` over the tree, a look-up loop with
# one prepared statement, a plain read of the paths with a stat of each, a
# plain count. Then two processes appending to one table at once against
# one alone. Prints the figures and the ratios; where the server cannot be
# had, says so, and its ratios are shown as missed.
# Usage: run.sh BUILD_DIR [FILES]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:?usage: run.sh BUILD_DIR [FILES]}"
files="${2:-100000}"
work="$(mktemp -d)"
cluster="$(mktemp -d)"
stop_all() {
  "$root/scripts/pg-test-cluster.sh" stop "$cluster" >/dev/null 2>&1 || true
  rm -rf "$work" "$cluster"
}
trap stop_all EXIT

started=0
if "$root/scripts/pg-test-cluster.sh" start "$cluster" >"$cluster/start.log" 2>&1; then
  started=1
else
  echo "the throwaway PostgreSQL cluster did not start:" >&2
  cat "$cluster/start.log" >&2
fi

QT_QPA_PLATFORM=offscreen "$build/bin/dbchecks_bench" --work="$work" --files="$files" --pg-dir="$cluster"
# A server that is installed but would not start fails the benchmark, after
# the SQLite figures and the missed server ratios have been printed.
[ "$started" -eq 1 ]
