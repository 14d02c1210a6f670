#!/usr/bin/env bash
# Installs what is missing, builds the player in build/ and starts it. Where no display answers,
# the player runs inside a virtual desktop of its own, and a screenshot of its window is saved.
# The command returns when the player is closed or interrupted (Ctrl+C).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target brisvane -j2

program="$build/src/brisvane"
if [ -n "${DISPLAY:-}" ] && timeout 5 xdpyinfo >/dev/null 2>&1; then
  echo "Starting the player on display $DISPLAY"
  exec "$program"
fi

echo "No display available${DISPLAY:+ ($DISPLAY does not answer)}:" \
  "starting a virtual desktop (Xvfb, openbox, trayer) for the player."
exec "$root/scripts/with-virtual-desktop.sh" \
  "$root/scripts/show-and-capture.sh" "$program" "$build/brisvane-window.png"
