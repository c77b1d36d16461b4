#!/usr/bin/env bash
# The installed program as a player meets it: `cmake --install` into a
# temporary prefix, then an ordinary user (for whom the installed data is
# read-only) plays a game in a real X server with a window manager, records
# a score, and finds it in the high-score table after a restart. Everything
# the program writes must land in the user's data folder.
# Needs root (to install as root and run the game as another user).
set -u
build="$1"
user="${MRD_TEST_USER:-nobody}"
[ "$(id -u)" -eq 0 ] || { echo "install: needs root to run the game as '$user'; skipped"; exit 77; }
id "$user" >/dev/null 2>&1 || { echo "install: no user '$user'; skipped"; exit 77; }

work="$(mktemp -d /tmp/mrd-install-XXXXXX)"
. "$(dirname "$0")/lib/x11.sh"
chmod 755 "$work"
cleanup() { kill "${game:-}" "${wm:-}" "${xvfb:-}" 2>/dev/null; [ -n "${MRD_KEEP:-}" ] || rm -rf "$work"; }
trap cleanup EXIT
home="$work/home"
data="$home/.local/share/mrdangleton"
fail() {
  echo "install: $*"
  [ -n "${MRD_KEEP:-}" ] && [ -n "${DISPLAY:-}" ] && import -window root "$work/fail.png" 2>/dev/null
  for f in "$data/Debug.txt" "$work/out.txt"; do [ -f "$f" ] && { echo "--- $f"; tail -25 "$f"; }; done
  exit 1
}

# 1. Install, as root, into the prefix.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }
app="$(sed -n 's/^ *<id>\(.*\)<\/id>/\1/p' "$prefix"/share/metainfo/*.metainfo.xml)"
for f in bin/mrdangleton share/mrdangleton/Files/275/logo.png share/mrdangleton/Files/Common/icons.png \
         "share/applications/$app.desktop" "share/metainfo/$app.metainfo.xml" \
         "share/icons/hicolor/256x256/apps/$app.png" "share/icons/hicolor/32x32/apps/$app.png"; do
  [ -e "$prefix/$f" ] || fail "the install lacks $f"
done
for f in Setup.ini Debug.txt 275/nuscores.dat 275/crash.dat; do
  [ -e "$prefix/share/mrdangleton/Files/$f" ] && fail "the install ships a file the program writes: $f"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/$app.desktop" || fail "the desktop entry does not validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" > "$work/as.txt" 2>&1 ||
    { cat "$work/as.txt"; fail "the AppStream metadata does not validate"; }
fi
grep -q '^Exec=mrdangleton$' "$prefix/share/applications/$app.desktop" || fail "the desktop entry does not run mrdangleton"
mkdir -p "$home"
chown -R "$user" "$home"
runuser -u "$user" -- test -w "$prefix/share/mrdangleton/Files" && fail "the installed data is writable by $user"

# 2. A private X server with a window manager; the game runs as the user.
start_x -ac || fail "no X server"

start_game() {
  (cd / && runuser -u "$user" -- env -i HOME="$home" DISPLAY="$disp" PATH=/usr/bin:/bin SDL_AUDIODRIVER=dummy \
      ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/mrdangleton") >> "$work/out.txt" 2>&1 &
  game=$!
  win=""
  for _ in $(seq 150); do
    win=$(xdotool search --name '^#275 : Mr Dangleton$' 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || fail "no window appeared"
  sleep 6   # the loading frame, the engine test and the title sliding in
  wait_screen lt 0.3 "the title screen"
  kill -0 "$game" 2>/dev/null || fail "the game ended on its own"
  xdotool windowactivate --sync "$win" 2>/dev/null
  xdotool mousemove --window "$win" 10 10
  sleep 1
}
key() { xdotool key "$@"; sleep 0.4; }
# Waits (up to a minute: a loaded machine draws slowly) until the window's
# mean brightness, 0..1, is above (gt) or below (lt) a level.
wait_screen() {
  local m
  for _ in $(seq 120); do
    m=$(import -window "$win" -colorspace gray -format '%[fx:mean]' info: 2>/dev/null)
    [ -n "$m" ] && awk -v m="$m" -v t="$2" -v op="$1" 'BEGIN { exit !((op == "gt") ? m > t : m < t) }' && return 0
    sleep 0.5
  done
  fail "the screen never became $3 (brightness $m)"
}
# The newest screenshot in the data folder after F11.
shoot() {
  local before
  before=$(ls "$data"/*.png 2>/dev/null | wc -l)
  key F11
  for _ in $(seq 30); do [ "$(ls "$data"/*.png 2>/dev/null | wc -l)" -gt "$before" ] && break; sleep 0.2; done
  ls -t "$data"/*.png 2>/dev/null | head -1
}
stop_game() {
  wmctrl -c '#275 : Mr Dangleton' || fail "wmctrl could not ask the window to close"
  sleep 1
  xdotool windowactivate "$win" 2>/dev/null
  for _ in $(seq 40); do
    kill -0 "$game" 2>/dev/null || break
    xdotool key space
    sleep 0.5
  done
  kill -0 "$game" 2>/dev/null && fail "the game did not end at the farewell screen"
  wait "$game" || fail "the game ended with status $?"
}
# Near-white pixels (text) where the rows of the high-score table go, below
# its title, in a screenshot of the 800x600 window, per 100000.
table_text() {
  convert "$1" -crop 265x380+535+100 +repage -colorspace gray -threshold 70% -format '%[fx:mean*100000]' info: |
    cut -d. -f1
}

# 3. First run: an empty table; play, quit from the pause menu, enter a name.
start_game
[ -f "$data/Debug.txt" ] || fail "the log is not in the user's data folder"
empty=$(shoot)
[ -n "$empty" ] || fail "no screenshot was saved in the data folder"
key z                      # start (Easy): the game's light playfield
wait_screen gt 0.6 "the game"
sleep 1
key Escape                 # the pause menu's coloured titles darken it
wait_screen lt 0.8 "the pause menu"
sleep 1
key Down
sleep 0.5
key z                      # Quit: "Game Over" for 1.5 s, then the dark name entry
wait_screen lt 0.2 "the name entry"
sleep 1
xdotool type --delay 80 "TESTER"
sleep 0.5
key Return
sleep 3
stop_game
grep -q "Files/ is read-only: writing to $data/" "$data/Debug.txt" || fail "the log does not say where files go"
[ -s "$data/275/nuscores.dat" ] || fail "no score file in the data folder"
[ -f "$data/Setup.ini" ] || fail "no Setup.ini in the data folder"
for f in Setup.ini Debug.txt 275/nuscores.dat; do
  [ -e "$prefix/share/mrdangleton/Files/$f" ] && fail "$f was written into the install"
done

# 4. Second run: the record is read back and shown.
start_game
shown=$(shoot)
stop_game
a=$(table_text "$empty"); b=$(table_text "$shown")
echo "install: table text before $a, after $b"
[ "$a" -lt 50 ] || fail "the table of a first run is not empty ($a)"
[ "$b" -gt 200 ] || fail "the table after the restart shows no record ($b)"
echo "install: ok"
