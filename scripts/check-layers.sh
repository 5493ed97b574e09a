#!/bin/bash
# Fails when an include under src/ runs upward or sideways in the order of
# the folders written in src/LAYERS.md; one line per such include.
#
#   scripts/check-layers.sh [ROOT]     ROOT: the repository (default: this one)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
exec python3 "$(dirname "$0")/check-layers.py" "$root"
