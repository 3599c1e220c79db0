#!/usr/bin/env bash
# Plays a scene of two tones through the player to a PulseAudio null sink of this run's own and
# checks what parecord records from the sink's monitor, a tenth of a second at a time from the
# first onset: 440 Hz for about a second, silence, 880 Hz for about half a second, silence, each
# tone at its level and nothing else in between. On a loaded machine the way through the sound
# server to the recording may lose or break up a few tenths, so the lengths are counted with that
# much tolerance; a wrong pitch, level or order, a missing or doubled tone, or sound in the gap
# still fails. The daemon is private to
# this run (its own socket folder) and is ended by its process id.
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
# Waits (ten seconds at most) until the recording holds more than `bytes` bytes: the monitor's
# samples reach the file in order, so once it has grown past a size, what came before is in it.
recorded_past() {
  local bytes=$1
  for _ in $(seq 200); do
    [ "$(stat -c %s "$runtime/rec.wav" 2>/dev/null || echo 0)" -gt "$bytes" ] && return 0
    sleep 0.05
  done
  echo "FAILED: the recording stopped growing past $bytes bytes"; exit 1
}
recorded_past 4096  # past its header: the recorder takes samples, so nothing played is lost before it
KELVRA2_AUDIO=pulse KELVRA2_TEST_SOUND=1 "$src/cmake/wine-run.sh" "$build" "$bin/render_tests.exe" \
  --gtest_filter=MoviePlayerTest.PlaysItsTonesToTheDevice
# A fifth of a second of samples (44100 Hz, two channels of 4 bytes) after the program ended.
recorded_past $(( $(stat -c %s "$runtime/rec.wav") + 44100 * 8 / 5 ))
kill -INT "$rec_pid"; wait "$rec_pid" 2>/dev/null || true; rec_pid=""

# Cut everything before the first tone's onset, then name each tenth of a second: A (the 440 Hz
# tone), B (880 Hz), S (silence) or x (anything else, as where a tone starts or ends).
sox "$runtime/rec.wav" "$runtime/from-onset.wav" silence 1 0.005 2%
length=$(soxi -D "$runtime/from-onset.wav")
classes=""
for start in $(awk -v l="$length" 'BEGIN { for (t = 0; t + 0.1 <= l; t += 0.1) printf "%.1f ", t }'); do
  s=$(sox "$runtime/from-onset.wav" -n trim "$start" 0.1 remix 1 stat 2>&1)
  classes+=$(echo "$s" | awk -F: '
    $1 ~ /RMS.*amplitude/ { gsub(/ /, "", $2); rms = $2 }
    $1 ~ /Rough/ { gsub(/ /, "", $2); hz = $2 }
    END {
      if (rms < 0.005) print "S"
      else if (rms > 0.30 && rms < 0.41 && hz > 415 && hz < 465) print "A"
      else if (rms > 0.30 && rms < 0.41 && hz > 840 && hz < 920) print "B"
      else print "x"
    }')
done
echo "recording from the first onset, by tenths: $classes"
# The tones with the tenths a starved machine breaks up (x) among them, the gap silent; the
# player's own pace is checked by the test itself (no underrun).
pattern='^x{0,3}[Ax]{7,13}S{2,6}x?[Bx]{2,7}S*$'
tones=${classes%B*}B  # from the first onset to the end of the second tone: 2 s in the scene
a=${classes//[^A]/}; b=${classes//[^B]/}
if [[ "$classes" =~ $pattern ]] && [ ${#tones} -ge 16 ] && [ ${#tones} -le 23 ] && [ ${#a} -ge 5 ] && [ ${#b} -ge 2 ]; then
  echo "ok: 440 Hz, silence, 880 Hz in their order, lengths and levels"
else
  echo "FAILED: expected about ten tenths of A, five of S, five of B, then S (pattern $pattern," \
    "16 to 23 tenths to the last B, at least 5 A and 2 B)"
  exit 1
fi
