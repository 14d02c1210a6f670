#!/usr/bin/env bash
# Runs a command inside a virtual X desktop of its own: Xvfb on a free display, the openbox
# window manager, the trayer notification area and, as every desktop session has one, a D-Bus
# session bus (unless the caller has one already). Everything started here is stopped when
# the command ends. Usage: scripts/with-virtual-desktop.sh COMMAND [ARGS...]
set -euo pipefail

pick_display() {
  local n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      echo "$n"
      return 0
    fi
  done
  echo "no free X display number" >&2
  return 1
}

display_number=$(pick_display)
export DISPLAY=":$display_number"
# An X11 session, whatever desktop the command was started from.
unset WAYLAND_DISPLAY
export XDG_SESSION_TYPE=x11
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# Without a session bus, each toolkit program would try to start one of its own when it opens
# its window (a process forked from it), which no program on a real desktop does.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  bus_address=$(mktemp)
  dbus-daemon --session --nofork --print-address=3 3>"$bus_address" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 1 100); do
    [ -s "$bus_address" ] && break
    sleep 0.02
  done
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$bus_address")
  rm -f "$bus_address"
  [ -n "$DBUS_SESSION_BUS_ADDRESS" ] || { echo "the session bus did not start" >&2; exit 1; }
  export DBUS_SESSION_BUS_ADDRESS
fi

Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.05
done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY" >&2; exit 1; }

# The desktop's own furniture does without the accessibility bus: asking the session bus to
# start one would hold these up for nothing.
NO_AT_BRIDGE=1 openbox >/dev/null 2>&1 &
pids+=($!)
# The notification area: an XEmbed system tray host at the top of the screen.
NO_AT_BRIDGE=1 trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
  --transparent false >/dev/null 2>&1 &
pids+=($!)
# Ready when the window manager has announced itself and the tray host shows its panel. (The
# listings are read whole before they are searched: a search that stops at the first match
# would break the pipe of a long one.)
desktop_ready() {
  local wm_check windows
  wm_check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
  windows=$(xwininfo -root -tree 2>/dev/null) || return 1
  grep -q 'window id' <<<"$wm_check" && grep -q '"panel": ("panel" "trayer")' <<<"$windows"
}
for _ in $(seq 1 200); do
  desktop_ready && break
  sleep 0.05
done

"$@"
