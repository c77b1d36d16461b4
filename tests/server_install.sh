#!/usr/bin/env bash
# The score server installed under a temporary root as a package would be
# (prefix /usr): the program runs, and its service unit is one that
# systemd-analyze verify accepts, with its user, state folder and sandbox.
# Usage: tests/server_install.sh <build folder>
set -euo pipefail
build="${1:?build folder}"
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze: skipped"; exit 77; }
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build/server" --prefix /usr > /dev/null
program="$root/usr/bin/mrdangleton-scores"
unit="$root/usr/lib/systemd/system/mrdangleton-scores.service"
"$program" --version | grep -q '^mrdangleton-scores '
grep -q "^ExecStart=/usr/bin/mrdangleton-scores " "$unit"
for line in DynamicUser=yes User=mrdangleton-scores StateDirectory=mrdangleton-scores ProtectSystem=strict \
            NoNewPrivileges=yes PrivateTmp=yes ProtectHome=yes CapabilityBoundingSet= UMask=0077; do
  grep -qx "$line" "$unit" || { echo "the unit lacks $line"; exit 1; }
done
# What the unit stands on, taken from this machine: the targets it orders
# itself after, and kill for the reload.
mkdir -p "$root/bin"
cp /lib/systemd/system/*.target "$root/usr/lib/systemd/system/"
cp "$(type -P kill)" "$root/bin/kill"
out="$(systemd-analyze verify --root="$root" "$unit" 2>&1)" || { echo "$out"; exit 1; }
[ -z "$out" ] || { echo "systemd-analyze verify: $out"; exit 1; }
echo "installed and verified"
