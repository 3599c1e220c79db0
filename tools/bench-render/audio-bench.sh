#!/usr/bin/env bash
# BUILD_DIR [OBJECTS] [SECONDS]: mixes OBJECTS stereo 48 kHz WAVs of SECONDS each (sox tones),
# each behind a volume fade, through the audio render worker of a 30 fps scene, and the same
# files with `sox -m` in the same run; prints both lines and the ratio of their times.
set -euo pipefail
build=$(cd "$1" && pwd)
count=${2:-16}
seconds=${3:-60}
here=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d "$build/audio-bench.XXXXXX")
[ -n "${KEEP:-}" ] || trap 'rm -rf "$out"' EXIT
files=() wins=()
for i in $(seq 1 "$count"); do
  sox -n -r 48000 -c 2 -b 16 "$out/t$i.wav" synth "$seconds" sine $((200 + 37 * i)) vol 0.05
  files+=("$out/t$i.wav") wins+=("Z:$(tr / '\\' <<<"$out/t$i.wav")")
done
ours=$(KELVRA2_UNATTENDED="$out/messages.txt" "$here/cmake/wine-run.sh" "$build" \
  "$build/bin/kelvra2-bench-render.exe" audio "Z:$(tr / '\\' <<<"$out/mix.wav")" "${wins[@]}" | tr -d '\r')
echo "$ours"
# Every object fades in 1 s and out 2 s over the whole length, so sox fades the unnormalised mix.
args=()
for f in "${files[@]}"; do args+=(-v 1 "$f"); done
s=$(date +%s%N)
sox -m "${args[@]}" -b 16 "$out/sox.wav" fade t 1 -0 2
e=$(date +%s%N)
awk -v n="$count" -v ns=$((e - s)) 'BEGIN { printf "sox -m objects=%d seconds=%.3f\n", n, ns / 1e9 }'
ours_s=$(sed -n 's/.* seconds=\([0-9.]*\).*/\1/p' <<<"$ours")
awk -v a="$ours_s" -v ns=$((e - s)) 'BEGIN { printf "ratio kelvra2/sox time=%.2f (target <= 2.0)\n", a / (ns / 1e9) }'
# How far the two mixes differ: the RMS of their difference against the RMS of sox's mix.
sox -m -v 1 "$out/mix.wav" -v -1 "$out/sox.wav" -n stat 2>&1 | awk '/RMS +amplitude/ { printf "difference rms=%s\n", $3 }'
