# x11.sh — what the window tests share: a private program folder and a
# private X server with a window manager. Sourced; uses $work (a temporary
# folder the caller removes) and $src (the project's folder).

# Puts the program $1 into $work with Files/ beside it: links to the
# project's data, without its score file, replays, settings, logs or crash
# marker, so each run starts as a fresh install.
program_folder() {
  cp "$1" "$work/mrdangleton"
  mkdir -p "$work/Files/Common" "$work/Files/275"
  local sub f
  for sub in Common 275; do
    (cd "$src/Files/$sub" && find . -type f ! -name nuscores.dat ! -name crash.dat ! -name Setup.ini \
       ! -name 'Debug*.txt' ! -name '*.rpl' ! -name '*.tmp') | while read -r f; do
      mkdir -p "$(dirname "$work/Files/$sub/$f")"
      ln -s "$src/Files/$sub/$f" "$work/Files/$sub/$f"
    done
  done
}

# A private 1280x1024 X server on a display number it picks itself (free,
# so tests running at once never share one), with openbox as the window
# manager. Sets disp, DISPLAY, xvfb and wm; extra Xvfb arguments may follow.
start_x() {
  local fd_file="$work/.display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" 3>"$fd_file" >/dev/null 2>&1 & xvfb=$!
  for _ in $(seq 100); do [ -s "$fd_file" ] && break; sleep 0.1; done
  [ -s "$fd_file" ] || { echo "x11: Xvfb did not start"; return 1; }
  disp=":$(head -1 "$fd_file")"
  export DISPLAY="$disp"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 & wm=$!
  sleep 0.5
}

# The id of the game's window once it is up; empty when it did not come
# within $1 tenths of a second (100) or the process $game ended first.
game_window() {
  local w
  for _ in $(seq "${1:-100}"); do
    w=$(xdotool search --name '^#275 : Mr Dangleton$' 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return; }
    [ -n "${game:-}" ] && ! kill -0 "$game" 2>/dev/null && return
    sleep 0.1
  done
}
