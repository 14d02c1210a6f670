# Sourced by the benchmarks: a private PulseAudio server with one null sink ("bench") as the
# default device, in a folder of the caller's. Nothing is played on a real device, and the
# sink's monitor records what reaches it.
#
#   start_private_sound_server FOLDER   exports PULSE_* for FOLDER and starts the server
#   stop_private_sound_server           stops it (call from the caller's EXIT trap)

start_private_sound_server() {
  local folder=$1
  export PULSE_RUNTIME_PATH="$folder/pulse" PULSE_STATE_PATH="$folder/pulse-state"
  export PULSE_SERVER="unix:$folder/pulse/native"
  mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
  # As root the server must be told that it is a per-user one (--system=false).
  pulseaudio -n --daemonize=yes --system=false --exit-idle-time=-1 --use-pid-file=yes \
    --log-target=file:"$folder/pulseaudio.log" \
    --load="module-native-protocol-unix socket=$folder/pulse/native auth-anonymous=1" \
    --load="module-null-sink sink_name=bench rate=44100 channels=2" >/dev/null 2>&1
  for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl set-default-sink bench
}

stop_private_sound_server() {
  if [ -n "${PULSE_RUNTIME_PATH:-}" ] && [ -f "$PULSE_RUNTIME_PATH/pid" ]; then
    kill "$(cat "$PULSE_RUNTIME_PATH/pid")" 2>/dev/null || true
  fi
}
