#!/bin/bash
# Quick start (a): installs what is missing, builds, prepares the demo station
# (once) and starts the filing station on it.
#   scripts/run-station.sh            demo station in demo/
#   scripts/run-station.sh --no-demo  the station on its own folder and the
#                                     user's own settings
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

args=()
if [ "${1:-}" != "--no-demo" ]; then
  "$root/scripts/make-demo.sh" "$root/demo"
  # The demo has its own settings file, so a real user's settings stay untouched.
  export XDG_CONFIG_HOME="$root/demo/config"
  args=(--station-dir "$root/demo/station")
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
The station is built, but this session has no display to show its window.
Start it on a virtual display with:
  XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$HOME/.config}" xvfb-run -a -s '-screen 0 1280x1024x24' $root/build/bin/VexaFilePlus ${args[*]}
or run this script again from a desktop session.
MSG
  exit 0
fi
exec "$root/build/bin/VexaFilePlus" "${args[@]}"
