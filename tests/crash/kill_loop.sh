#!/usr/bin/env bash
# Crash consistency: the real program, in a real X server, is killed with
# SIGKILL while it saves, round after round, and the two stored files must
# each be exactly their old or their new version, and load at the next start.
#
# Each round starts the program on the files the last round left, plays a
# game (start, pause, quit, type a name, Enter: the record is saved), then
# quits from the front end (Setup.ini and nuscores.dat are saved again) and
# answers the farewell screen. The round is cut short by one of:
#   - kill_shim: SIGKILL right after file event k of the saves (an open for
#     writing, a write, fsync, close or rename of either file), k from 1 to
#     the number of events a whole round makes (counted in round 0);
#   - kill -9 at a random moment of the shutdown;
#   - nothing (every fifth round), so the new versions keep coming.
# Before a round Setup.ini is rewritten with Master = 1000 and the round's
# own Sound value, and nuscores.dat with LF line ends, so the old version of
# each differs from what the program writes. The name typed is "kkkr<round>"
# (a first letter typed before name entry is ready may be lost: the check
# only needs "r<round>" at its end).
#
# Usage: kill_loop.sh <mrdangleton> <kill_shim.so> <mrd-filecheck> <rounds>
set -u
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
bin="$(abs "$1")"; shim="$(abs "$2")"; check="$(abs "$3")"; rounds="$4"
src="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d /tmp/mrd-kill-XXXXXX)"
. "$(dirname "$0")/../lib/x11.sh"
game=""
cleanup() { [ -n "$game" ] && kill -9 "$game" 2>/dev/null; kill "${wm:-}" "${xvfb:-}" 2>/dev/null; [ -n "${MRD_KILL_KEEP:-}" ] || rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "kill_loop: round $round: $*"; exit 1; }

program_folder "$bin"
files="$work/Files"
startwait="${MRD_KILL_START_WAIT:-6}"   # seconds from the window to the front end

start_x || fail "no X server"

alive() { kill -0 "$game" 2>/dev/null; }
# Real key presses (XTEST) to the focused window: the program ignores sent
# events. Menus read keys held at a frame, so each is held a moment.
key() { alive && { xdotool keydown "$1" 2>/dev/null; sleep 0.12; xdotool keyup "$1" 2>/dev/null; sleep 0.05; }; }
nap() { alive && sleep "$1"; }

# One round: drives the program; returns when it has ended (or been killed).
play_round() {
  local r="$1" win
  (cd / && exec env SDL_AUDIODRIVER=dummy ASAN_OPTIONS="detect_leaks=0:verify_asan_link_order=0" \
      LD_PRELOAD="$shim" MRD_KILL_AT="$killat" MRD_KILL_LOG="$work/events.txt" \
      "$work/mrdangleton" > "$work/out.txt" 2>&1) &
  game=$!
  win=$(game_window 300)
  [ -n "$win" ] || { wait "$game"; return; }
  xdotool windowactivate --sync "$win" 2>/dev/null
  nap "$startwait"                             # the loading frame and the engine test
  key z; nap 1.0                               # start a game
  key Escape; nap 0.6                          # the pause menu
  key Down; nap 0.3; key space                 # Quit
  nap 3.5                                      # "Game Over", then name entry
  for _ in $(seq 26); do alive && xdotool key BackSpace 2>/dev/null; done
  alive && xdotool type --delay 40 "kkkr$r" 2>/dev/null
  nap 0.3; key Return; nap 1.0                 # the record is saved
  if [ "$shutdownkill" = 1 ]; then
    key Escape
    sleep "0.$(printf '%03d' $((RANDOM % 400)))"
    kill -9 "$game" 2>/dev/null
  else
    key Escape; nap 1.0                        # the farewell screen
    for _ in $(seq 40); do alive || break; key space; sleep 0.3; done
  fi
  alive && { sleep 5; alive && kill -9 "$game"; }
  wait "$game" 2>/dev/null
  game=""
}

# The old versions a round starts from.
prepare_round() {
  local r="$1"
  local sound=$((r % 90 + 5))
  printf '[Graphics]\nFullscreen = False\nWidth=800\nHeight=600\n; round %d\n[Audio]\nMaster = 1000\nSound = %d\nMusic = 50\n' \
    "$r" "$sound" > "$files/Setup.ini"
  if [ -f "$files/275/nuscores.dat" ]; then
    count=$("$check" scores "$files/275/nuscores.dat" | head -1 | awk '{print $4}')
    # The table drops records beyond the 50 newest: start again before that.
    if [ "${count:-0}" -ge 40 ]; then rm -f "$files/275/nuscores.dat"
    else tr -d '\r' < "$files/275/nuscores.dat" > "$work/lf" && mv "$work/lf" "$files/275/nuscores.dat"; fi
  fi
  cp "$files/Setup.ini" "$work/old-setup"
  rm -f "$work/old-scores"; [ -f "$files/275/nuscores.dat" ] && cp "$files/275/nuscores.dat" "$work/old-scores"
}

# Each file is its old version byte for byte, or a whole new version.
check_round() {
  local r="$1" sound=$(( $1 % 90 + 5 ))
  if ! cmp -s "$files/Setup.ini" "$work/old-setup"; then
    got=$("$check" setup "$files/Setup.ini")
    [ "$got" = "canonical 1 master 100 sound $sound" ] || fail "Setup.ini is neither old nor new: $got"
    news=$((news + 1))
  fi
  if [ -f "$files/275/nuscores.dat" ] && { [ ! -f "$work/old-scores" ] || ! cmp -s "$files/275/nuscores.dat" "$work/old-scores"; }; then
    "$check" scores "$files/275/nuscores.dat" > "$work/new-list"
    head -1 "$work/new-list" | grep -q '^complete 1 ' || fail "nuscores.dat is torn: $(head -1 "$work/new-list")"
    if [ -f "$work/old-scores" ]; then "$check" scores "$work/old-scores" | tail -n +2 > "$work/old-list"; else : > "$work/old-list"; fi
    tail -n +2 "$work/new-list" > "$work/new-ids"
    lost=$(comm -23 "$work/old-list" "$work/new-ids" | wc -l)
    added=$(comm -13 "$work/old-list" "$work/new-ids")
    [ "$lost" -eq 0 ] || fail "nuscores.dat lost $lost record(s)"
    if [ -n "$added" ]; then
      [ "$(echo "$added" | wc -l)" -eq 1 ] && echo "$added" | grep -qE "[|]k*r$r\$" || fail "unexpected records: $added"
      records=$((records + 1))
    fi
  fi
  [ -f "$files/275/crash.dat" ] && [ "$killat" = 0 ] && [ "$shutdownkill" = 0 ] && fail "an orderly round left crash.dat"
  for f in "$files"/.*.tmp "$files"/275/.*.tmp; do [ -e "$f" ] && leftovers=$((leftovers + 1)); done
  rm -f "$files/275/crash.dat"   # a kill while the display was built: not what this loop is about
}

# Round 0: a whole round, counting the file events the saves make.
round=0; killat=0; shutdownkill=0; news=0; records=0; leftovers=0
prepare_round 0
rm -f "$work/events.txt"
play_round 0
total=$(wc -l < "$work/events.txt" 2>/dev/null || echo 0)
[ "$total" -ge 10 ] || fail "a whole round made only $total file events: $(tail -5 "$files/Debug.txt" 2>/dev/null)"
grep -qE "[|]k*r0\$" <("$check" scores "$files/275/nuscores.dat") || fail "round 0 did not record its game"
check_round 0
kills=0; timed=0
for round in $(seq 1 "$rounds"); do
  prepare_round "$round"
  # The program must start on what the last round left, and load it.
  shutdownkill=0; killat=0
  case $((round % 5)) in
    0) ;;
    4) shutdownkill=1; timed=$((timed + 1)) ;;
    *) killat=$((RANDOM % total + 1)); kills=$((kills + 1)) ;;
  esac
  rm -f "$work/events.txt"
  before=$(ls -A "$files" "$files/275" | grep -E '^\..*\.tmp$' || true)
  play_round "$round"
  # The debug log reaches the disk when the program ends in order.
  if [ "$killat" = 0 ] && [ "$shutdownkill" = 0 ]; then
    grep -q "^Finished Loading" "$files/Debug.txt" || fail "the program did not start on the files: $(tail -5 "$work/out.txt")"
    grep -q "Could not read the scores" "$files/Debug.txt" && fail "the score file could not be read"
  fi
  for f in $before; do
    [ -e "$files/$f" ] || [ -e "$files/275/$f" ] && fail "the leftover $f was not removed at start-up"
  done
  check_round "$round"
done
echo "kill_loop: $rounds rounds ($kills killed at a file event of $total, $timed killed during shutdown)," \
     "$news new Setup.ini versions, $records records saved, $leftovers temporary files left by kills; nothing torn or lost"
