#!/bin/bash
# Times the chart database checks on a generated station (100,000 chart
# files and as many table rows by default) against the bare work in the
# same run: `find` over the tree, a look-up loop with one prepared
# statement, a plain scan of the paths with a stat of each. Prints the
# figures and the ratios. Usage: run.sh BUILD_DIR [FILES]
set -euo pipefail
build="${1:?usage: run.sh BUILD_DIR [FILES]}"
files="${2:-100000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$build/bin/dbchecks_bench" --work="$work" --files="$files"
