#!/usr/bin/env bash
# BUILD_DIR: times the text benchmark and ImageMagick drawing the same 1,000 characters of
# DejaVu Sans at 40 px on 1920x1080, filled and with shadow and outline, in the same run.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
# Start-up notes about the device come as message boxes: recorded, never waited for.
KELVRA2_UNATTENDED="$out/messages.txt" "$here/cmake/wine-run.sh" "$build" "$build/bin/kelvra2-bench-render.exe" text 5
font=$(fc-match -f '%{file}' 'DejaVu Sans')
text=$(python3 -c "print('\n'.join(''.join(chr(65 + (l * 50 + i) % 58) for i in range(50)) for l in range(20)))")
time_ms() { local s e; s=$(date +%s%N); "$@"; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }
fill=$(time_ms convert -size 1920x1080 xc:none -font "$font" -pointsize 40 -fill white -annotate +0+40 "$text" "$out/fill.png")
deco=$(time_ms convert -size 1920x1080 xc:none -font "$font" -pointsize 40 \
  -fill 'rgba(0,0,0,0.5)' -annotate +2+42 "$text" -stroke black -strokewidth 3 -annotate +0+40 "$text" \
  -stroke none -fill white -annotate +0+40 "$text" "$out/deco.png")
echo "imagemagick text chars=1000 size=40 fill ms=$fill shadow+outline+fill ms=$deco"
rm -rf "$out"
