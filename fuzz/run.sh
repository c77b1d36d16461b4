#!/usr/bin/env bash
# Runs the fuzz targets, each for a given time, at low priority.
# Usage: fuzz/run.sh <fuzz build folder> <seconds each> [target ...]
#   targets: setup_file score_file wav get_field score_service song_file http_reply replay (default: all, one after another)
# New inputs that reach new code go to <build>/corpus/<target>/ (the committed
# seeds in fuzz/corpus/<target>/ are read, never written); a crash is saved
# as <build>/artifacts/<target>-crash-... and makes the script fail.
set -uo pipefail
build="${1:?fuzz build folder}"; seconds="${2:?seconds}"; shift 2
src="$(cd "$(dirname "$0")" && pwd)"
targets=("$@"); [ ${#targets[@]} -gt 0 ] || targets=(setup_file score_file wav get_field score_service song_file http_reply replay)
status=0
for t in "${targets[@]}"; do
  bin="$build/fuzz_$t"
  [ -x "$bin" ] || { echo "fuzz: no $bin (build the fuzz project first)"; exit 2; }
  mkdir -p "$build/corpus/$t" "$build/artifacts"
  echo "fuzz: $t for ${seconds}s"
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
    nice -n 19 "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
    "$build/corpus/$t" "$src/corpus/$t" > "$build/$t.log" 2>&1
  rc=$?
  grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$t.log" | tr '\n' ' '; echo
  if [ $rc -ne 0 ]; then
    echo "fuzz: $t FAILED (status $rc):"; tail -40 "$build/$t.log"; status=1
  fi
done
exit $status
