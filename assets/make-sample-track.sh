#!/usr/bin/env bash
# Synthesises one short sample track: a chord of sine tones, mixed and encoded as FLAC.
# Usage: make-sample-track.sh OUTPUT.flac SECONDS FREQUENCY_HZ...
set -euo pipefail

output=$1
seconds=$2
shift 2

caps='audio/x-raw,format=S16LE,rate=44100,channels=2,layout=interleaved'
# Ten buffers of 4410 samples make one second.
buffers=$((seconds * 10))
sources=()
for frequency in "$@"; do
  sources+=(audiotestsrc wave=sine "freq=$frequency" volume=0.2 "num-buffers=$buffers"
            samplesperbuffer=4410 ! "$caps" ! mix.)
done

# Written beside the target and renamed, so that a failed run leaves no half-made track.
partial="$output.partial"
gst-launch-1.0 -q audiomixer name=mix ! audioconvert ! flacenc ! filesink "location=$partial" \
  "${sources[@]}"
mv -f "$partial" "$output"
