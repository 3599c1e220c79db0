#!/usr/bin/env bash
# BUILD_DIR: plays the demo project with a 10 s stereo 48 kHz tone WAV added through the preview
# player and prints the frames shown and dropped, the capture milliseconds and the underruns.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d "$build/playback-bench.XXXXXX")
trap 'rm -rf "$out"' EXIT
sox -n -r 48000 -c 2 -b 16 "$out/tone.wav" synth 10 sine 440 vol 0.5
cp "$here"/demo/*.png "$out/"
win=$(tr / '\\' <<<"Z:$out")
# The demo's pictures are named under C:\kelvra2-demo: point them at the copies.
sed "s|C:\\\\kelvra2-demo|${win//\\/\\\\}|g" "$here/demo/demo.kvp2" >"$out/demo.kvp2"
# Start-up notes about the device come as message boxes: recorded, never waited for.
KELVRA2_UNATTENDED="$out/messages.txt" "$here/cmake/wine-run.sh" "$build" "$build/bin/kelvra2-bench-render.exe" \
  playback "$win\\demo.kvp2" "$win\\tone.wav"
