#!/usr/bin/env bash
# Configures (once) and builds one build folder quietly; prints the log on failure.
# Usage: scripts/build.sh <folder> [cmake options...]
set -euo pipefail
dir="$1"; shift
mkdir -p "$dir"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" "$@" > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; exit 1; }
fi
cmake --build "$dir" -j"$(nproc)" > "$dir/build.log" 2>&1 || { cat "$dir/build.log"; exit 1; }
