#!/usr/bin/env bash
# End-to-end smoke test: the real binary in a real X server with a window
# manager. Finds the window by its title, closes it through the window
# manager, answers the farewell screen with a key, and checks the log.
# Then, with the window manager gone (an X server started for the game
# alone), starts it full screen and checks the picture covers the screen.
set -u
bin="$1"
src="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d /tmp/mrd-smoke-XXXXXX)"
. "$(dirname "$0")/lib/x11.sh"
cleanup() { kill "${game:-}" "${wm:-}" "${xvfb:-}" 2>/dev/null; kill -9 "${bare:-}" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "smoke: $*"; [ -f "$work/Files/Debug.txt" ] && cat -A "$work/Files/Debug.txt" | tail -20; exit 1; }

# A private program folder: the binary with Files/ beside it.
program_folder "$bin"

start_x || fail "no X server"

(cd / && SDL_AUDIODRIVER=dummy "$work/mrdangleton") > "$work/out.txt" 2>&1 & game=$!
win=$(game_window)
[ -n "$win" ] || fail "no window titled '#275 : Mr Dangleton' appeared"
# The loading frame stays up for 2.5 s and the engine self-test runs behind
# the logos; wait for the front end, reading the log while the game runs
# (every line is on disk as soon as it is written).
log="$work/Files/Debug.txt"
loaded() { grep -q "^Finished Loading"$'\r'"$" "$log" 2>/dev/null; }
for _ in $(seq 120); do
  loaded && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.5
done
loaded || fail "the log read during the run lacks Finished Loading"
grep -q "^Applying Graphical Settings"$'\r'"$" "$log" || fail "the log read during the run lacks the display lines"
sleep 0.5
kill -0 "$game" 2>/dev/null || fail "the game ended on its own: $(cat "$work/out.txt")"

wmctrl -c '#275 : Mr Dangleton' || fail "wmctrl could not ask the window to close"
sleep 1
kill -0 "$game" 2>/dev/null || fail "the game ended without waiting on the farewell screen"
# The farewell screen ends at a key press once every input has been let go;
# keep pressing until it does (a loaded machine may still be saving).
xdotool windowactivate "$win" 2>/dev/null
for _ in $(seq 40); do
  kill -0 "$game" 2>/dev/null || break
  xdotool key space
  sleep 0.5
done
kill -0 "$game" 2>/dev/null && fail "the game did not end after the farewell key"
wait "$game"; status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/out.txt")"

[ -f "$log" ] || fail "no Debug.txt"
head -1 "$log" | grep -q "^Vossberk's Plinthwork Engine"$'\r'"$" || fail "log header missing"
grep -q "^Finished Loading"$'\r'"$" "$log" || fail "log lacks Finished Loading"
tail -c 20 "$log" | cmp -s - <(printf 'Play again, soon!!\r\n') || fail "log does not end with the farewell line"
[ -f "$work/Files/Setup.ini" ] || fail "Setup.ini was not written at shutdown"
grep -q "^Engine Test Results"$'\r'"$" "$log" || fail "log lacks the engine test results"
[ -e "$work/Files/275/crash.dat" ] && fail "crash.dat left behind after an orderly exit"

# A second start keeps the first run's log as Debug.prev.txt; a fatal signal
# then adds its line to the new log (a sanitizer build passes the signal on
# to its own report and exit status).
cp "$log" "$work/first.txt"
(cd / && ulimit -c 0 && exec env SDL_AUDIODRIVER=dummy "$work/mrdangleton") > "$work/out.txt" 2>&1 & game=$!
for _ in $(seq 120); do
  [ -e "$work/Files/Debug.prev.txt" ] && loaded && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.5
done
[ -e "$work/Files/Debug.prev.txt" ] && loaded || fail "the second start did not finish loading: $(cat "$work/out.txt")"
cmp -s "$work/first.txt" "$work/Files/Debug.prev.txt" || fail "the first run's log was not kept as Debug.prev.txt"
kill -SEGV "$game"
wait "$game"; status=$?
game=""
[ "$status" -ne 0 ] || fail "the game ended with status 0 after SIGSEGV"
grep -q "^FATAL : signal SIGSEGV" "$log" || fail "no signal line in the log after SIGSEGV"
grep -q $'^\t#0 0x' "$log" || fail "no backtrace in the log after SIGSEGV"

# Full screen on the bare server: no window manager grants it, so the game
# places a borderless window over the whole 1280x1024 screen itself.
kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; wm=""
printf 'Fullscreen = True\r\n' > "$work/Files/Setup.ini"
(cd / && SDL_AUDIODRIVER=dummy "$work/mrdangleton") > "$work/out.txt" 2>&1 & bare=$!
# Up to 30 s: a loaded machine starts the sanitizer build slowly.
win=""
for _ in $(seq 300); do
  win=$(xdotool search --onlyvisible --name '^#275 : Mr Dangleton$' 2>/dev/null | head -1)
  [ -n "$win" ] && break
  kill -0 "$bare" 2>/dev/null || break
  sleep 0.1
done
[ -n "$win" ] || fail "no full-screen window appeared without a window manager"
sleep 3
for _ in $(seq 120); do
  [ -e "$work/Files/275/crash.dat" ] || break
  sleep 0.5
done
sleep 1
geometry=$(xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x","y","w"x"h}')
[ "$geometry" = "0,0,1280x1024" ] || fail "full screen without a window manager is $geometry, not 0,0,1280x1024"
# The 4:3 picture fills the width between bars of 32 rows: its corners are lit.
import -window root "$work/screen.png" || fail "could not read the screen"
for at in 8,40 1270,40 8,985 640,100 640,985; do
  px=$(convert "$work/screen.png" -crop "1x1+${at%,*}+${at#*,}" -format "%[fx:int(255*(r+g+b))]" info:)
  [ "${px:-0}" -gt 0 ] || fail "the full-screen picture does not reach ($at)"
done
kill -9 "$bare" 2>/dev/null; wait "$bare" 2>/dev/null; bare=""
echo "smoke: ok"
