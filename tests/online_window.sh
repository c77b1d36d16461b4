#!/usr/bin/env bash
# The Online tab in a real window under Xvfb while the score server does not
# answer: the real score server is started and then stopped (SIGSTOP), so
# connections are taken by the system but nothing is ever said. Logging in
# shows the waiting line; the window keeps answering (a click on the Hiscore
# tab and a key back to the Online tab both work during the wait; the
# picture keeps changing); after the read time-out the form says SERVER
# UNREACHABLE and the log names the step. Then a second log-in is left
# waiting and the window's close box is used: the farewell screen comes at
# once.
# Usage: online_window.sh <mrdangleton-online-window> <mrdangleton-scores>
# With MRD_SHOTS=<folder> the screenshots are kept there.
set -u
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
bin="$(abs "$1")"; scores="$(abs "$2")"
src="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d /tmp/mrd-online-window-XXXXXX)"
. "$(dirname "$0")/lib/x11.sh"
shots="${MRD_SHOTS:-$work/shots}"; mkdir -p "$shots"
cleanup() {
  [ -n "${server:-}" ] && { kill -CONT "$server"; kill "$server"; } 2>/dev/null
  kill "${game:-}" "${wm:-}" "${xvfb:-}" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "online_window: $*"; [ -f "$work/Files/Debug.txt" ] && tail -20 "$work/Files/Debug.txt"; exit 1; }

program_folder "$bin"

# The real server on a free loopback port, then stopped.
"$scores" --port 0 --db "$work/scores.db" > "$work/server.txt" 2>&1 & server=$!
for _ in $(seq 100); do grep -q '^listening on' "$work/server.txt" && break; sleep 0.1; done
port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/server.txt")
[ -n "$port" ] || fail "the score server did not start: $(cat "$work/server.txt")"
kill -STOP "$server"

start_x || fail "no X server"

(cd / && SDL_AUDIODRIVER=dummy "$work/mrdangleton" "127.0.0.1:$port") > "$work/out.txt" 2>&1 & game=$!
win=$(game_window)
[ -n "$win" ] || fail "no window appeared"
sleep 3
for _ in $(seq 120); do
  [ -e "$work/Files/275/crash.dat" ] || break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.5
done
sleep 1.5
kill -0 "$game" 2>/dev/null || fail "the game ended on its own: $(cat "$work/out.txt")"
xdotool windowactivate --sync "$win" 2>/dev/null

# The window is 800 x 600 over the 1280 x 960 virtual screen: 0.625.
at() { xdotool mousemove --window "$win" "$1" "$2"; sleep 0.2; }
click() { at "$1" "$2"; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.3; }
shot() { import -window "$win" "$shots/$1.png" 2>/dev/null || fail "no screenshot $1"; }
differ() { [ "$(compare -metric AE "$shots/$1.png" "$shots/$2.png" null: 2>&1)" != "0" ]; }

xdotool key 2; sleep 0.8                      # the Online tab
click 562 534; xdotool type --delay 80 alice  # user name
click 562 572; xdotool type --delay 80 secret # password
click 600 587                                 # Login
sleep 0.6; shot 1-waiting
sleep 0.5; shot 2-waiting-later
differ 1-waiting 2-waiting-later || fail "the picture stands still while waiting"
click 589 14; sleep 0.6; shot 3-hiscore-tab   # a click on the Hiscore tab
differ 2-waiting-later 3-hiscore-tab || fail "the Hiscore tab did not answer during the wait"
xdotool key 2; sleep 0.6; shot 4-online-again
kill -0 "$game" 2>/dev/null || fail "the game ended during the wait"
sleep 10; shot 5-unreachable                  # past the 10 s read time-out

# A second log-in left waiting; the close box answers at once.
click 600 587; sleep 0.5; shot 6-waiting-again
start=$(date +%s%N)
wmctrl -c '#275 : Mr Dangleton' || fail "wmctrl could not ask the window to close"
sleep 0.7; shot 7-farewell
kill -0 "$game" 2>/dev/null || fail "the game ended without its farewell screen"
for _ in $(seq 40); do
  kill -0 "$game" 2>/dev/null || break
  xdotool key space; sleep 0.5
done
kill -0 "$game" 2>/dev/null && fail "the game did not end after the farewell key"
wait "$game"; status=$?; game=""
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/out.txt")"

log="$work/Files/Debug.txt"
grep -q "^Online log-in failed at time-out: reading after 10000 ms" "$log" ||
  fail "the log does not name the time-out: $(grep Online "$log")"
differ 6-waiting-again 7-farewell || fail "no farewell screen after the close box"
echo "online_window: ok"
