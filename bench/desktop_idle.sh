#!/usr/bin/env bash
# Processor time of the running player, measured on the real program inside a virtual X desktop
# (Xvfb, openbox, trayer) with a private PulseAudio null sink as its sound device:
#
#   0. idle for 30 s after start-up, before any track was played (the poll timer is off);
#   1. idle for 30 s with the window shown, the message pump running, the hot keys registered
#      and the end-of-track poll enabled (one track was started and stopped with Ctrl+Shift+X);
#   2. the same 30 s while a FLAC file plays (started with Ctrl+Shift+X).
#
# CPU time is user + system of the whole process, threads that ended during the window
# included: the process's CPU-time clock (bench/process_cpu.cpp, nanoseconds) and, as a check,
# the kernel's tick counts in /proc/PID/stat (10 ms resolution). While the file plays, the null
# sink's monitor is recorded for a second and its level printed, which shows that the sound
# really reached the sound server. Goal for 1: at most 0.01 s per 30 s.
#
# Usage: bench/desktop_idle.sh [BUILD_FOLDER] [SECONDS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
seconds=${2:-30}

# Everything below needs an X server: start a virtual desktop for the run when there is none.
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/with-virtual-desktop.sh" "$0" "$build" "$seconds"
fi

if [ -z "${BRISVANE_BENCH_BUILT:-}" ]; then
  cmake -S "$root" -B "$build" -DBRISVANE_BENCH=ON -DBRISVANE_TESTS=OFF \
    -DBRISVANE_SANITIZE=OFF >/dev/null
  cmake --build "$build" --target brisvane process_cpu -j2 >/dev/null
fi
player="$build/src/brisvane"
process_cpu="$build/bench/process_cpu"

# shellcheck source=bench/player-session.sh
. "$root/bench/player-session.sh"
start_player_session "$root"

# One track, longer than the measurement, already in the stored list.
track="$work/tone.flac"
gst-launch-1.0 -q audiotestsrc wave=sine freq=440 volume=0.3 num-buffers=$(((seconds + 30) * 100)) \
  samplesperbuffer=441 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! audioconvert ! \
  flacenc ! filesink location="$track"
printf '[Brisvane%%20Software]\nFiles=%s||MySeparator12||\nSnapshot=recorded\n' "$track" \
  >"$XDG_CONFIG_HOME/Quennet.ini"

cpu_ns() { # the whole process, ended threads included, nanoseconds
  "$process_cpu" "$1"
}
cpu_ticks() { # utime + stime of the process, ended threads included, clock ticks
  awk '{ print $14 + $15 }' /proc/"$1"/stat
}
measure() { # label
  local ns0 ns1 t0 t1 hz
  hz=$(getconf CLK_TCK)
  ns0=$(cpu_ns "$player_pid")
  t0=$(cpu_ticks "$player_pid")
  sleep "$seconds"
  ns1=$(cpu_ns "$player_pid")
  t1=$(cpu_ticks "$player_pid")
  awk -v l="$1" -v s="$seconds" -v ns=$((ns1 - ns0)) -v tk=$((t1 - t0)) -v hz="$hz" \
    'BEGIN { printf "%-44s %9.6f s CPU per %d s  (ticks: %.2f s)\n", l, ns / 1e9, s, tk / hz }'
}

"$player" >"$work/player.log" 2>&1 &
player_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Brisvane Software$' | head -1)
# Let start-up finish: the deferred step, the first paint, the icon docking in the tray.
sleep 3
measure "idle before any track (poll timer off)"

xdotool key ctrl+shift+x
sleep 2
xdotool key ctrl+shift+x
sleep 2
measure "idle (window shown, pump, poll timer enabled)"

xdotool key ctrl+shift+x
sleep 1
measure "playing a FLAC file"
# Still playing: the player's stream on the sound server, and what the null sink hears.
streams=$(pactl list short sink-inputs | wc -l)
timeout 1 parec --device=bench.monitor --format=s16le --rate=44100 --channels=2 \
  >"$work/heard.raw" 2>/dev/null || true
level=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/heard.raw" -n stat 2>&1 |
  awk '/RMS     amplitude/ { print $3 }')
echo "(while playing: $streams stream(s) on the sound server, RMS level ${level:-none} heard" \
  "on the null sink over 1 s; silence reads 0)"
xdotool key ctrl+shift+x
sleep 1
# Close as the user does: the window manager's close request.
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 2>/dev/null || true
for _ in $(seq 50); do
  kill -0 "$player_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$player_pid" 2>/dev/null; then
  echo "the player did not end on the close request" >&2
else
  wait "$player_pid" || true
  player_pid=""
fi
