#!/bin/bash
# Quick start (a): installs what is missing, builds, prepares the demo station
# (once) and starts the filing station on it.
#   scripts/run-station.sh            demo station in demo/
#   scripts/run-station.sh --no-demo  the station on its own folder and the
#                                     user's own settings
#   scripts/run-station.sh --viewer   the viewer on the demo: demo/viewer holds
#                                     its ViewerFile.dat (made once for user 1,
#                                     password "demo", unless the station wrote one)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

program=VexaFilePlus
args=()
if [ "${1:-}" = "--viewer" ]; then
  "$root/scripts/make-demo.sh" "$root/demo"
  viewer="$root/demo/viewer"
  mkdir -p "$viewer"
  if [ ! -e "$viewer/ViewerFile.dat" ]; then
    # Level texts come from the demo station's settings, as the station writes them.
    XDG_CONFIG_HOME="$root/demo/config" "$root/build/bin/vexatool" viewerfile write "$viewer/ViewerFile.dat" \
      --base "$root/demo/charts" --user 1:demo >/dev/null
  fi
  program=VexaView
  args=(--viewer-dir "$viewer")
elif [ "${1:-}" != "--no-demo" ]; then
  "$root/scripts/make-demo.sh" "$root/demo"
  # The demo has its own settings file, so a real user's settings stay untouched.
  export XDG_CONFIG_HOME="$root/demo/config"
  args=(--station-dir "$root/demo/station")
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
$program is built, but this session has no display to show its window.
Start it on a virtual display with:
  XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$HOME/.config}" xvfb-run -a -s '-screen 0 1280x1024x24' $root/build/bin/$program ${args[*]}
or run this script again from a desktop session.
MSG
  exit 0
fi
exec "$root/build/bin/$program" "${args[@]}"
