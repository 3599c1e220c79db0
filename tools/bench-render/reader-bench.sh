#!/usr/bin/env bash
# BUILD_DIR [FRAMES]: times the AVI reader on a 1920x1080 RGB24 AVI frame by frame, and ffmpeg
# decoding the same file to BGRA, in the same run.
set -euo pipefail
build=$(cd "$1" && pwd)
frames=${2:-60}
here=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d "$build/reader-bench.XXXXXX")
trap 'rm -rf "$out"' EXIT
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -frames:v "$frames" -c:v rawvideo -pix_fmt bgr24 "$out/rgb24.avi"
"$here/cmake/wine-run.sh" "$build" "$build/bin/kelvra2-bench-render.exe" reader "Z:$(tr / '\\' <<<"$out/rgb24.avi")"
s=$(date +%s%N)
ffmpeg -v error -i "$out/rgb24.avi" -f rawvideo -pix_fmt bgra -y /dev/null
e=$(date +%s%N)
awk -v f="$frames" -v ns=$((e - s)) 'BEGIN { printf "ffmpeg reader frames=%d seconds=%.3f fps=%.1f\n", f, ns / 1e9, f / (ns / 1e9) }'
