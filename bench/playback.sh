#!/usr/bin/env bash
# Playback benchmarks, measured on the sound that reaches a PulseAudio null sink:
#
#   1. start button to the first audio heard at the sink (runs after the first one of the run
#      count; the first includes starting GStreamer), next to a bare tone pipeline started the
#      same way, which is the floor of the sound server and of the measurement;
#   2. the silence between the end of one track and the start of the next in continuous play,
#      median and worst of 20 transitions, found in a recording of the sink's monitor;
#   3. the processor time (user + system) of playing a 30 s FLAC file to the end, against
#      gst-launch-1.0 playbin playing the same file to the same sink, in the same run.
#
# A private sound server is started in the background for the run (and stopped at the end);
# it has one null sink, "bench", which is the default sink of every client of the run.
#
# Usage: bench/playback.sh [BUILD_FOLDER] [CPU_RUNS]
#   BUILD_FOLDER  a build configured by this script (default: build-bench/ at the top)
#   CPU_RUNS      alternating runs of the CPU comparison (default 3; the figures are medians)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cpu_runs=${2:-3}

if [ -z "${BRISVANE_BENCH_BUILT:-}" ]; then
  cmake -S "$root" -B "$build" -DBRISVANE_BENCH=ON -DBRISVANE_TESTS=OFF \
    -DBRISVANE_SANITIZE=OFF >/dev/null
  cmake --build "$build" --target playback_driver -j2 >/dev/null
fi
driver="$build/bench/playback_driver"

work=$(mktemp -d)
export HOME="$work" QT_QPA_PLATFORM=offscreen
# shellcheck source=bench/private-sound-server.sh
. "$root/bench/private-sound-server.sh"

stop_server() {
  stop_private_sound_server
  rm -rf "$work"
}
trap stop_server EXIT

start_private_sound_server "$work"

# Tracks: tones of a few pitches, made by GStreamer's FLAC encoder.
tone() { # path duration_ms frequency
  gst-launch-1.0 -q audiotestsrc wave=sine freq="$3" volume=0.3 num-buffers=$(($2 / 10)) \
    samplesperbuffer=441 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! audioconvert ! \
    flacenc ! filesink location="$1"
}
tracks=()
for i in $(seq 21); do
  tone "$work/track$i.flac" 500 $((300 + 20 * i))
  tracks+=("$work/track$i.flac")
done
tone "$work/long.flac" 30000 440

echo "== Start button to the first audio at the sink (ms)"
"$driver" start 11 bench.monitor "${tracks[@]:0:6}" 2>/dev/null | tee "$work/start.txt"
median_worst() { # a column of numbers on stdin
  sort -n | awk '{ a[NR] = $1 } END { printf "median %.1f  worst %.1f", a[int((NR + 1) / 2)], a[NR] }'
}
echo "player after the first start: $(awk '$2 > 1 { print $4 }' "$work/start.txt" | median_worst)" \
  "  (floor: $(awk '$2 > 1 { print $12 }' "$work/start.txt" | median_worst))"

echo
echo "== Silence between tracks in continuous play (20 transitions, ms)"
parecord --device=bench.monitor --format=s16le --rate=44100 --channels=2 --raw \
  --latency-msec=5 "$work/continuous.raw" &
recorder=$!
sleep 0.5
"$driver" continuous 20 "${tracks[@]}" 2>/dev/null
sleep 0.3
kill "$recorder"
wait "$recorder" 2>/dev/null || true
# A gap is at least 1 ms of silence here.
python3 "$root/bench/sound_gaps.py" "$work/continuous.raw" 44100 --quiet 300 --least-ms 1

echo
echo "== Processor time playing a 30 s FLAC to the same sink (s, user + system)"
uri="file://$work/long.flac"
for run in $(seq "$cpu_runs"); do
  /usr/bin/time -f "%U %S" -o "$work/player-time.txt" "$driver" play "$work/long.flac" \
    >"$work/player-play.txt" 2>/dev/null
  /usr/bin/time -f "%U %S" -o "$work/launch-time.txt" \
    gst-launch-1.0 -q playbin uri="$uri" audio-sink=pulsesink >/dev/null 2>&1
  player_whole=$(awk '{ print $1 + $2 }' "$work/player-time.txt")
  player_play=$(awk '{ print $3 }' "$work/player-play.txt")
  launch=$(awk '{ print $1 + $2 }' "$work/launch-time.txt")
  echo "run $run: player $player_play while playing ($player_whole whole process), gst-launch-1.0 playbin $launch"
  echo "$player_play $player_whole $launch" >>"$work/cpu.txt"
done
sort -n -k1 "$work/cpu.txt" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }' >"$work/m1"
sort -n -k2 "$work/cpu.txt" | awk '{ a[NR] = $2 } END { print a[int((NR + 1) / 2)] }' >"$work/m2"
sort -n -k3 "$work/cpu.txt" | awk '{ a[NR] = $3 } END { print a[int((NR + 1) / 2)] }' >"$work/m3"
awk -v p="$(cat "$work/m1")" -v w="$(cat "$work/m2")" -v l="$(cat "$work/m3")" 'BEGIN {
  printf "medians: player %.3f while playing (%.2fx), %.3f whole process (%.2fx); gst-launch-1.0 playbin %.3f\n",
    p, p / l, w, w / l, l
}'
