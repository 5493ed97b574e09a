#!/bin/bash
# Installs every Debian package the project needs (as root, or through sudo)
# and the font aliases. Quick when everything is already there.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mapfile -t packages < <(grep -v '^\s*#' "$here/packages.txt" | grep -v '^\s*$')

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

alias_conf=/etc/fonts/conf.d/65-vexa-font-aliases.conf
if ! cmp -s "$here/fonts/65-vexa-font-aliases.conf" "$alias_conf"; then
  $SUDO install -m 0644 "$here/fonts/65-vexa-font-aliases.conf" "$alias_conf"
  $SUDO fc-cache -f >/dev/null 2>&1 || true
fi
