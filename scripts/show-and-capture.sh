#!/usr/bin/env bash
# Starts the player on the current display, saves a screenshot of its window once it is shown,
# and waits until the player ends. An interrupt, hang-up or termination of this script is passed
# on to the player as a termination request, on which it stores its list and ends. (A program
# started in the background of a script ignores interrupts, so SIGINT itself would be lost.)
# Usage: scripts/show-and-capture.sh PROGRAM SCREENSHOT.png
set -euo pipefail

program=$1
screenshot=$2

"$program" &
pid=$!
# shellcheck disable=SC2317 # called from the trap below
forward() { kill -"$1" "$pid" 2>/dev/null || true; }
trap 'forward TERM' INT TERM HUP

# Bounded wait for the window; the player may also have ended before showing it.
window=$(timeout 60 xdotool search --sync --onlyvisible --name "^Brisvane Software$" | head -n 1 || true)
if [ -n "$window" ]; then
  # Let the first paint finish before taking the picture.
  sleep 1
  if import -window "$window" "$screenshot" 2>/dev/null; then
    echo "The player's window is shown on the virtual display $DISPLAY."
    echo "Screenshot of the window saved to: $screenshot"
  else
    echo "Could not take a screenshot of the window." >&2
  fi
  echo "The player keeps running until it is closed or interrupted (Ctrl+C)."
else
  echo "The player's window did not appear within 60 seconds." >&2
fi

# wait returns early when a trapped signal arrives; keep waiting until the player has ended.
while :; do
  if wait "$pid"; then status=0; else status=$?; fi
  kill -0 "$pid" 2>/dev/null || break
done
exit "$status"
