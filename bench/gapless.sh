#!/usr/bin/env bash
# The silence between two tracks that follow each other by themselves, measured on the real
# program as the user runs it: its window on a virtual X desktop, playback started with the
# Ctrl+Shift+X hot key, and the sound recorded from the monitor of a private PulseAudio null
# sink, the default device of the run.
#
# Every track is a steady tone, so any run of silence in the recording between the first and
# the last sound is a gap between two tracks (a tone crosses zero for a few samples only).
# Cases:
#   in order     12 tracks of 0.5 s at 44.1 kHz, "Play in order": 11 changes
#   at random    the same tracks, "Play randomly": the changes of 6.5 s of play
#   44.1 → 48    6 tracks whose sample rates alternate between 44.1 and 48 kHz, in order
#   past broken  6 tracks in order with an unplayable file (empty, or text under a FLAC name)
#                between each two: a broken entry costs no more silence than none
# Printed per case: the number of changes heard, the median and the worst gap in ms (changes
# without a gap count as 0 ms), and every gap, and beside them the figures of the player before
# it played one track into the next (a new pipeline at every change), measured with this
# script on the development machine. Goals: at most 5 ms median and 10 ms worst over at least
# 8 changes, in order and at random; 44.1 → 48 kHz at most 30 ms.
#
# Usage: bench/gapless.sh [BUILD_FOLDER [REFERENCE_BUILD_FOLDER]]
# With BRISVANE_BENCH_FIGURES=FILE each case's median and worst gap are also appended to FILE.
# BRISVANE_BENCH_PROGRAM=PATH plays with that program in place of the build's.
#   REFERENCE_BUILD_FOLDER  another build of the player (an earlier version, say), measured in
#                           the same run beside the first, case by case
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
reference=${2:-}

if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/with-virtual-desktop.sh" "$0" "$build" $reference
fi
if [ -z "${BRISVANE_BENCH_BUILT:-}" ]; then
  cmake -S "$root" -B "$build" -DBRISVANE_BENCH=ON -DBRISVANE_TESTS=OFF \
    -DBRISVANE_SANITIZE=OFF >/dev/null
  cmake --build "$build" --target brisvane -j2 >/dev/null
fi
player=${BRISVANE_BENCH_PROGRAM:-$build/src/brisvane}

work=$(mktemp -d)
export HOME="$work" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# shellcheck source=bench/private-sound-server.sh
. "$root/bench/private-sound-server.sh"
player_pid=""
recorder=""
finish() {
  [ -n "$recorder" ] && kill "$recorder" 2>/dev/null
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null
  stop_private_sound_server
  rm -rf "$work"
}
trap finish EXIT
start_private_sound_server "$work"

tone() { # path duration_ms frequency rate
  local frames_per_buffer=$(($4 / 100))
  gst-launch-1.0 -q audiotestsrc wave=sine freq="$3" volume=0.3 num-buffers=$(($2 / 10)) \
    samplesperbuffer="$frames_per_buffer" ! audio/x-raw,format=S16LE,rate="$4",channels=2 ! \
    audioconvert ! flacenc ! filesink location="$1"
}
same_rate=()
for i in $(seq 12); do
  tone "$work/t$i.flac" 500 $((300 + 60 * i)) 44100
  same_rate+=("$work/t$i.flac")
done
mixed_rate=()
for i in $(seq 6); do
  rate=$((i % 2 == 1 ? 44100 : 48000))
  tone "$work/m$i.flac" 500 $((330 + 80 * i)) "$rate"
  mixed_rate+=("$work/m$i.flac")
done

# Between each two tones a file that no decoder plays: empty, or text.
with_broken=()
for i in $(seq 6); do
  with_broken+=("$work/t$i.flac")
  if ((i % 2 == 1)); then
    : >"$work/broken$i.flac"
  else
    echo "not a sound at all" >"$work/broken$i.flac"
  fi
  with_broken+=("$work/broken$i.flac")
done

# One run of the program on a stored list: option1/option2 are the play-order settings.
# Records from the moment before the hot key until the given seconds have passed.
play_case() { # program name option1 option2 seconds file...
  local program=$1 name=$2 option1=$3 option2=$4 seconds=$5
  shift 5
  local config
  config=$(mktemp -d "$work/config-XXXXXX")
  local files=""
  for f in "$@"; do files+="$f||MySeparator12||"; done
  printf '[Brisvane%%20Software]\nFiles=%s\nSnapshot=recorded\nOption1=%s\nOption2=%s\nVolume%%20Level=100\n' \
    "$files" "$option1" "$option2" >"$config/Quennet.ini"
  XDG_CONFIG_HOME="$config" "$program" >"$work/player-$name.log" 2>&1 &
  player_pid=$!
  timeout 30 xdotool search --sync --onlyvisible --name '^Brisvane Software$' >/dev/null
  sleep 1 # the hot keys are registered right after the window is shown
  parecord --device=bench.monitor --format=s16le --rate=48000 --channels=2 --raw \
    --latency-msec=5 "$work/$name.raw" &
  recorder=$!
  sleep 0.3
  xdotool key ctrl+shift+x
  sleep "$seconds"
  xdotool key ctrl+shift+x
  sleep 0.3
  kill "$recorder"
  wait "$recorder" 2>/dev/null || true
  recorder=""
  kill "$player_pid"
  wait "$player_pid" 2>/dev/null || true
  player_pid=""
  python3 "$root/bench/sound_gaps.py" "$work/$name.raw" 48000 --label "$name" --quiet 200 \
    --least-ms 0.2 --count-changes ${BRISVANE_BENCH_FIGURES:+--figures "$BRISVANE_BENCH_FIGURES"}
  echo "             before (a pipeline per track): ${before[$name]}"
}

declare -A before=(
  ["in order"]="median 16.5 ms, worst 26.4 ms over 14 changes"
  ["at random"]="median 20.8 ms, worst 25.5 ms over 16 changes"
  ["44.1 -> 48"]="median 18.1 ms, worst 30.6 ms over 8 changes"
  ["past broken"]="not measured then"
)

programs=("$player")
[ -n "$reference" ] && programs+=("$reference/src/brisvane")
echo "Silence between tracks, recorded from the null sink (ms)"
for program in "${programs[@]}"; do
  echo "== $program"
  # Past the end of the list, in order and at random, so that the wrap is heard too.
  play_case "$program" "in order" 0 1 9 "${same_rate[@]}"
  play_case "$program" "at random" 1 0 9 "${same_rate[@]}"
  play_case "$program" "44.1 -> 48" 0 1 5 "${mixed_rate[@]}"
  play_case "$program" "past broken" 0 1 5 "${with_broken[@]}"
done
