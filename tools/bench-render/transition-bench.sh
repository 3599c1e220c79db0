#!/usr/bin/env bash
# BUILD_DIR [FRAMES]: times frames inside and outside a cross-fade scene change through the video
# render worker, and beside it ffmpeg's xfade joining two 1920x1080 pictures over as many frames.
set -euo pipefail
build=$(cd "$1" && pwd)
frames=${2:-30}
here=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
KELVRA2_UNATTENDED="$out/messages.txt" "$here/cmake/wine-run.sh" "$build" "$build/bin/kelvra2-bench-render.exe" \
  transition "$frames"
seconds=$(awk -v f="$frames" 'BEGIN { printf "%.3f", f / 30 }')
s=$(date +%s%N)
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=$seconds" \
  -f lavfi -i "color=c=blue:size=1920x1080:rate=30:duration=$seconds" \
  -filter_complex "[0][1]xfade=transition=fade:duration=$seconds:offset=0" -f null -
e=$(date +%s%N)
echo "ffmpeg xfade 1920x1080 frames=$frames ms/frame=$(awk -v t=$(( (e - s) / 1000 )) -v f="$frames" 'BEGIN { printf "%.2f", t / 1000 / f }')"
rm -rf "$out"
