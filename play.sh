#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh play
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DMRD_TESTS=OFF
exec build/mrdangleton
