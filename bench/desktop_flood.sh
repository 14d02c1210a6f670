#!/usr/bin/env bash
# The player under a flood of calls of the desktop's media controls (a script, a stuck key),
# measured on the real program inside a virtual X desktop, on a private session bus, with a
# private PulseAudio null sink as its sound device, while it plays a list of long tracks:
#
#   10,000 Volume sets, 10,000 Seek, 1,000 Next, then 10,000 PlayPause with a Quit behind them.
#
# For each flood it prints how long the calls took to be answered and the longest wait for the
# window's answer to the window manager's ping meanwhile (goal: 100 ms); for the volume, how
# often the settings file was written (goal: a few times a second) and how much the memory
# grew; for Next, the track changes that still came once every call was answered; for the
# Quit, how soon the program ended after its answer.
#
# Usage: bench/desktop_flood.sh [BUILD_FOLDER]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}

# Everything below needs an X server and a session bus of its own.
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/with-virtual-desktop.sh" "$0" "$build"
fi
if [ -z "${BRISVANE_FLOOD_BUS:-}" ]; then
  BRISVANE_FLOOD_BUS=1 exec dbus-run-session -- "$0" "$build"
fi

if [ -z "${BRISVANE_BENCH_BUILT:-}" ]; then
  cmake -S "$root" -B "$build" -DBRISVANE_BENCH=ON -DBRISVANE_TESTS=OFF \
    -DBRISVANE_SANITIZE=OFF >/dev/null
  cmake --build "$build" --target brisvane brisvane_media desktop_flood -j2 >/dev/null
fi
player="$build/src/brisvane"

# shellcheck source=bench/player-session.sh
. "$root/bench/player-session.sh"
start_player_session "$root"

# Three tracks of two minutes, longer than the whole run, in the stored list, played in order.
list=""
for n in 1 2 3; do
  gst-launch-1.0 -q audiotestsrc wave=sine freq=$((220 * n)) volume=0.3 num-buffers=12000 \
    samplesperbuffer=441 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! audioconvert ! \
    flacenc ! filesink location="$work/tone$n.flac"
  list="$list$work/tone$n.flac||MySeparator12||"
done
settings="$XDG_CONFIG_HOME/Quennet.ini"
printf '[Brisvane%%20Software]\nFiles=%s\nSnapshot=recorded\nOption1=0\nOption2=1\n' "$list" \
  >"$settings"

"$player" >"$work/player.log" 2>&1 &
player_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Brisvane Software$' | head -1)
# Let start-up finish (the deferred step, the icon docking in the tray), then play.
sleep 2
xdotool key ctrl+shift+x
sleep 2

"$build/bench/desktop_flood" "$player_pid" "$window" "$settings"
wait "$player_pid" 2>/dev/null || true
player_pid=""
