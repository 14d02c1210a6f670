# Sourced by the benchmarks that run the player in a session of their own: a work folder as its
# home with its settings and runtime folders, the X11 platform, and a private sound server
# (bench/private-sound-server.sh). At exit the player (whose process id the caller keeps in
# player_pid), the sound server and the work folder go.
#
#   start_player_session ROOT   sets work, exports HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR

start_player_session() {
  work=$(mktemp -d)
  export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
  export QT_QPA_PLATFORM=xcb
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # shellcheck source=bench/private-sound-server.sh
  . "$1/bench/private-sound-server.sh"
  player_pid=""
  trap finish_player_session EXIT
  start_private_sound_server "$work"
}

finish_player_session() {
  if [ -n "${player_pid:-}" ]; then kill "$player_pid" 2>/dev/null || true; fi
  stop_private_sound_server
  rm -rf "$work"
}
