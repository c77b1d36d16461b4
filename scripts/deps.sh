#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing.
# Usage: scripts/deps.sh play|test
set -euo pipefail
play=(build-essential cmake pkg-config libsdl2-dev libsdl2-ttf-dev libx11-dev libpng-dev zlib1g-dev
      libvorbis-dev libogg-dev libfreetype-dev libgl1-mesa-dri
      libmicrohttpd-dev libsqlite3-dev libsodium-dev libpq-dev libgnutls28-dev ca-certificates)
test=("${play[@]}" libgtest-dev xvfb xdotool wmctrl openbox x11-utils imagemagick desktop-file-utils appstream
      libsdl2-tests clang-14 libclang-rt-14-dev systemd openssl curl python3-html5lib chromium fonts-dejavu-core postgresql
      socat)
case "${1:-play}" in
  play) want=("${play[@]}") ;;
  test) want=("${test[@]}") ;;
  *) echo "usage: $0 play|test" >&2; exit 2 ;;
esac
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# One install at a time when several checkouts build on one machine.
exec 9>"${TMPDIR:-/tmp}/mrdangleton-deps.lock"; flock 9
echo "Installing: ${missing[*]}"
sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
