#!/usr/bin/env bash
# The song renderer: a shipped song becomes a WAV of the asked length, the
# same seed gives the same bytes, and a missing or empty song or a bad
# option fails with a message and writes nothing.
set -euo pipefail
bin="$1"; songs="$2"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$bin" "$songs/upswing.ini" "$tmp/out.wav" --seed 3 --seconds 2 > "$tmp/log" 2>&1 || { cat "$tmp/log"; fail "render"; }
size=$(stat -c %s "$tmp/out.wav")
[ "$size" -eq $((44 + 2 * 44100 * 4)) ] || fail "size $size"
[ "$(head -c 4 "$tmp/out.wav")" = RIFF ] || fail "not a RIFF file"
[ "$(tail -c +45 "$tmp/out.wav" | tr -d '\000' | wc -c)" -gt 100000 ] || fail "silent"
grep -q "seed 3, tempo 250" "$tmp/log" || fail "summary: $(cat "$tmp/log")"
"$bin" "$songs/upswing.ini" "$tmp/again.wav" --seed 3 --seconds 2 > /dev/null 2>&1
cmp -s "$tmp/out.wav" "$tmp/again.wav" || fail "the same seed gave other audio"

if "$bin" "$tmp/none.ini" "$tmp/x.wav" 2> "$tmp/err"; then fail "missing song accepted"; fi
grep -q "cannot read the song file" "$tmp/err" || fail "missing: $(cat "$tmp/err")"
printf 'just words\n[DRUMS]\n' > "$tmp/empty.ini"
if "$bin" "$tmp/empty.ini" "$tmp/x.wav" 2> "$tmp/err"; then fail "empty song accepted"; fi
grep -q "holds no patterns" "$tmp/err" || fail "empty: $(cat "$tmp/err")"
[ ! -e "$tmp/x.wav" ] || fail "wrote a file for a failed song"
for bad in "--tempo fast" "--seconds 0" "--seed 1.5" "--loud"; do
    # shellcheck disable=SC2086
    if "$bin" "$songs/upswing.ini" "$tmp/x.wav" $bad 2> /dev/null; then fail "accepted $bad"; fi
done
echo ok
