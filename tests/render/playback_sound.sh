#!/usr/bin/env bash
# Plays a scene of two tones through the player to a PulseAudio null sink of this run's own and
# checks what parecord records from the sink's monitor: each tone's pitch and level, the silence
# between them and the time from one onset to the next. The daemon is private to this run (its
# own socket folder) and is ended by its process id.
set -euo pipefail
src=$1; build=$(cd "$2" && pwd); bin="$build/tests/bin"
runtime=$(mktemp -d /tmp/kelvra2-sound.XXXXXX)
sink=kelvra2_playback_test
pulse_pid=""; rec_pid=""
cleanup() {
  [ -n "$rec_pid" ] && kill "$rec_pid" 2>/dev/null || true
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${KELVRA2_KEEP_RECORDING:-}" ] && cp "$runtime/rec.wav" "$KELVRA2_KEEP_RECORDING"
  rm -rf "$runtime"
}
trap cleanup EXIT

export PULSE_RUNTIME_PATH="$runtime" PULSE_STATE_PATH="$runtime" PULSE_SERVER="unix:$runtime/native"
export HOME="$runtime"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --log-target=stderr \
  -L "module-native-protocol-unix socket=$runtime/native auth-anonymous=1" \
  -L "module-null-sink sink_name=$sink rate=44100 channels=2" 2>"$runtime/pulse.log" &
pulse_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink "$sink"

parecord -d "$sink.monitor" --rate=44100 --channels=2 --format=float32le --file-format=wav "$runtime/rec.wav" &
rec_pid=$!
sleep 0.5
KELVRA2_AUDIO=pulse KELVRA2_TEST_SOUND=1 "$src/cmake/wine-run.sh" "$build" "$bin/render_tests.exe" \
  --gtest_filter=MoviePlayerTest.PlaysItsTonesToTheDevice
sleep 0.5
kill -INT "$rec_pid"; wait "$rec_pid" 2>/dev/null || true; rec_pid=""

fail=0
stat_of() { sox "$runtime/from-onset.wav" -n trim "$1" "$2" remix 1 stat 2>&1; }
value() { awk -F: -v k="$1" '$1 ~ k { gsub(/ /, "", $2); print $2 }'; }
near() {  # name value expected tolerance
  if awk -v v="$2" -v e="$3" -v t="$4" 'BEGIN { exit !(v >= e - t && v <= e + t) }'; then
    echo "ok: $1 = $2"
  else
    echo "FAILED: $1 = $2, expected $3 +- $4"; fail=1
  fi
}
# Cut everything before the first tone's onset.
sox "$runtime/rec.wav" "$runtime/from-onset.wav" silence 1 0.005 2%
s=$(stat_of 0.1 0.7)
near "first tone frequency" "$(echo "$s" | value "Rough")" 440 25
near "first tone RMS" "$(echo "$s" | value "RMS.*amplitude")" 0.354 0.05
s=$(stat_of 1.12 0.15)
near "gap RMS" "$(echo "$s" | value "RMS.*amplitude")" 0 0.005
s=$(stat_of 1.6 0.25)
near "second tone frequency" "$(echo "$s" | value "Rough")" 880 40
near "second tone RMS" "$(echo "$s" | value "RMS.*amplitude")" 0.354 0.05
# The second onset 1.5 s after the first: in step with the scene's frames.
sox "$runtime/from-onset.wav" "$runtime/after-gap.wav" trim 1.2 silence 1 0.005 2%
onset=$(awk -v a="$(soxi -D "$runtime/from-onset.wav")" -v b="$(soxi -D "$runtime/after-gap.wav")" 'BEGIN { print a - b }')
# (The recording through the sink's monitor loses some tens of milliseconds under load.)
near "second onset after the first" "$onset" 1.5 0.12
exit $fail
