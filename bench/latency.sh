#!/usr/bin/env bash
# How soon the player is heard after the user asks, measured on the real program in a virtual
# X desktop, on a session bus of its own, with a private PulseAudio null sink as its device.
# Each figure ends when the first sample of the new track reaches the sound server
# (bench/sound_onset.cpp). It begins either when the request is sent, by sound_onset itself over
# a session-bus connection or an X display it opened beforehand ("from the request sent"), or
# when the command that sends it starts (dbus-send, xdotool: the rows without that suffix, kept
# as earlier runs printed them). Starting those commands takes 8 to 25 ms of the measurement's
# own, so the goal is read against the figures from the request sent:
#
#   next by media control   an MPRIS Next (no wait for the reply) while a track of silence
#                           plays: until the following tone is heard
#   next by hot key         the same with Ctrl+Shift+B pressed on the X server (the X test
#                           extension; xdotool for the row from the command's start)
#   first start             an MPRIS Play a second after the window is shown, the first play
#                           of the program's run (from dbus-send's start)
#   later start             an MPRIS Play again after a Stop, in the same run
#
# The skips from the request sent are printed against the goal (at most 7 ms); the first
# start's figure divided by the later start's (both from dbus-send's start; goal: at most 1.5).
#
# Usage: bench/latency.sh [BUILD_FOLDER] [RUNS]
#   BUILD_FOLDER  a build configured by this script (default: build-bench/ at the top)
#   RUNS          requests of each kind (default 9; the figures are medians)
# With BRISVANE_BENCH_FIGURES=FILE each figure is also appended to FILE as "name<TAB>value".
# BRISVANE_BENCH_PROGRAM=PATH runs that program in place of the build's.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${2:-9}

if [ -z "${BRISVANE_BENCH_BUILT:-}" ]; then
  cmake -S "$root" -B "$build" -DBRISVANE_BENCH=ON -DBRISVANE_TESTS=OFF \
    -DBRISVANE_SANITIZE=OFF >/dev/null
  cmake --build "$build" --target brisvane sound_onset -j2 >/dev/null
  export BRISVANE_BENCH_BUILT=1
fi
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/with-virtual-desktop.sh" "$0" "$build" "$runs"
fi
if [ -z "${BRISVANE_LATENCY_BUS:-}" ]; then
  BRISVANE_LATENCY_BUS=1 exec dbus-run-session -- "$0" "$build" "$runs"
fi
player=${BRISVANE_BENCH_PROGRAM:-$build/src/brisvane}
onset="$build/bench/sound_onset"

# shellcheck source=bench/player-session.sh
. "$root/bench/player-session.sh"
start_player_session "$root"

flac() { # path duration_ms wave frequency
  gst-launch-1.0 -q audiotestsrc wave="$3" freq="$4" volume=0.3 num-buffers=$(($2 / 10)) \
    samplesperbuffer=441 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! audioconvert ! \
    flacenc ! filesink location="$1"
}
flac "$work/silence.flac" 120000 silence 440
flac "$work/tone.flac" 120000 sine 440

start_player() { # stored list entries...
  local list="" entry
  for entry in "$@"; do list="$list$entry||MySeparator12||"; done
  # The list as a settings file of an earlier version holds it; the player keeps it in a file
  # of its own from then on, which a run before this one left.
  rm -f "$XDG_CONFIG_HOME/Quennet-Files.txt"
  printf '[Brisvane%%20Software]\nFiles=%s\nSnapshot=recorded\nOption1=0\nOption2=1\n' "$list" \
    >"$XDG_CONFIG_HOME/Quennet.ini"
  "$player" >>"$work/player.log" 2>&1 &
  player_pid=$!
  timeout 30 xdotool search --sync --onlyvisible --name '^Brisvane Software$' >/dev/null
}
end_player() {
  kill "$player_pid" 2>/dev/null || true
  wait "$player_pid" 2>/dev/null || true
  player_pid=""
}
# Waits until the player's bus name answers: the deferred start-up step (the hot keys, the
# media controls) has run.
await_controls() {
  local i
  for i in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.brisvane \
      /org/mpris/MediaPlayer2 org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  echo "the player's media controls never answered" >&2
  exit 1
}
# A user asks a moment after the window is shown, not at once.
settle() { sleep 1; }
playing_url() {
  dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.brisvane \
    /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get \
    string:org.mpris.MediaPlayer2.Player string:Metadata 2>/dev/null |
    awk '/xesam:url/ { getline; print $3 }' | tr -d '"'
}
request() { # method: an MPRIS request, sent without waiting for its reply
  echo dbus-send --session --type=method_call --dest=org.mpris.MediaPlayer2.brisvane \
    /org/mpris/MediaPlayer2 "org.mpris.MediaPlayer2.Player.$1"
}
read -ra next_request <<<"$(request Next)"
read -ra play_request <<<"$(request Play)"
read -ra stop_request <<<"$(request Stop)"
median() { awk '/^[0-9.]+$/' | sort -n | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : "-") }'; }

bus_name=org.mpris.MediaPlayer2.brisvane
sent=", from the request sent"

# A skip, timed from silence to the tone: the list alternates the two, in order.
declare -A heard
time_skip() { # name sound_onset's request...
  local name=$1 tries=0
  shift
  until [[ $(playing_url) == *silence.flac ]]; do
    "${next_request[@]}"
    sleep 0.3
    tries=$((tries + 1))
    [ "$tries" -lt 10 ] || { echo "no silent entry came up" >&2; exit 1; }
  done
  sleep 0.5 # the silence is playing, and what follows it has been chosen
  heard[$name]+="$("$onset" bench.monitor 3000 "$@" || true)"$'\n'
}
start_player "$work/silence.flac" "$work/tone.flac" "$work/silence.flac" "$work/tone.flac"
await_controls
settle
"${play_request[@]}"
sleep 0.5
# Each kind in turn, so that the load on the machine falls on all alike.
for ((i = 1; i <= runs; i++)); do
  time_skip "next by media control" -- "${next_request[@]}"
  time_skip "next by media control$sent" --mpris "$bus_name" Next
  time_skip "next by hot key" -- xdotool key ctrl+shift+b
  time_skip "next by hot key$sent" --keys ctrl+shift+b
done
end_player

# The first start of each run, and a later one after a Stop.
for ((i = 1; i <= runs; i++)); do
  start_player "$work/tone.flac"
  await_controls
  settle
  heard["first start"]+="$("$onset" bench.monitor 5000 -- "${play_request[@]}" || true)"$'\n'
  "${stop_request[@]}"
  sleep 0.5
  heard["later start"]+="$("$onset" bench.monitor 5000 -- "${play_request[@]}" || true)"$'\n'
  "${stop_request[@]}"
  sleep 0.5
  heard["later start$sent"]+="$("$onset" bench.monitor 5000 --mpris "$bus_name" Play ||
    true)"$'\n'
  end_player
done

echo "Latency from the request to the new track heard on the sound server: $runs runs, medians (ms)"
for name in "next by media control" "next by hot key" "first start" "later start" \
  "next by media control$sent" "next by hot key$sent" "later start$sent"; do
  value=$(median <<<"${heard[$name]}")
  printf '%-46s %8s\n' "$name" "$value"
  if [ -n "${BRISVANE_BENCH_FIGURES:-}" ]; then
    printf 'latency, %s ms\t%s\n' "$name" "$value" >>"$BRISVANE_BENCH_FIGURES"
  fi
done
for name in "next by media control$sent" "next by hot key$sent"; do
  echo "$name: $(median <<<"${heard[$name]}") ms (goal <= 7: $(median <<<"${heard[$name]}" |
    awk '{ print ($1 != "-" && $1 <= 7 ? "met" : "MISSED") }'))"
done
first=$(median <<<"${heard["first start"]}")
later=$(median <<<"${heard["later start"]}")
ratio=$(awk -v a="$first" -v b="$later" 'BEGIN { printf "%.2f", a / b }')
echo "first start ÷ later start: $ratio (goal <= 1.5: $(awk -v r="$ratio" 'BEGIN { print (r <= 1.5 ? "met" : "MISSED") }'))"
if [ -n "${BRISVANE_BENCH_FIGURES:-}" ]; then
  printf 'latency, first start / later start\t%s\n' "$ratio" >>"$BRISVANE_BENCH_FIGURES"
fi
