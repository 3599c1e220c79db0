#!/usr/bin/env bash
# A still whose GPU copy is larger than the whole VRAM cache, exported over many frames by
# kelvra2-export: it is decoded once for the whole export, and every frame shows it. The export
# runs from an installation folder of its own (links to the build's programs and files) whose data
# folder gives tiny caches (1 MB each, so a 1024x1024 picture exceeds both) and its own log.
# export_large_still.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/../plugin/script_checks.sh" export_large_still_out
winpath() { echo "Z:${1//\//\\}"; }

install=$out/install
mkdir -p "$install/data"
for f in "$build_dir"/bin/*; do
  [ "$(basename "$f")" = data ] || ln -s "$f" "$install/"
done
printf '%s\r\n' "[Logger]" "FileLogLevel=2" "[Cache]" "ImageCacheSize=1" "VramCacheSize=1" >"$install/data/kelvra2.ini"

# Four quadrants meeting at the centre, which the 64x36 frame shows at its own size.
convert -size 512x512 xc:'rgb(220,30,30)' xc:'rgb(30,200,40)' +append \
  \( -size 512x512 xc:'rgb(40,60,230)' xc:'rgb(240,240,240)' +append \) -append -depth 8 PNG24:"$out/still.png"
convert "$out/still.png" -crop 64x36+480+494 +repage -depth 8 PNG24:"$out/reference.png"
frames=40
printf '%s\r\n' "[project]" "version=2003200" "file=$(winpath "$out/still.kvp2")" "display.scene=0" \
  "[scene.0]" "scene=0" "video.width=64" "video.height=36" "video.rate=30" "video.scale=1" \
  "audio.rate=44100" "output.audio=0" \
  "[0]" "layer=0" "frame=0,$((frames - 1))" "[0.0]" "effect.name=画像ファイル" "ファイル=$(winpath "$out/still.png")" \
  "[0.1]" "effect.name=標準描画" >"$out/still.kvp2"

line=$(timeout 300 "$source_dir/cmake/wine-run.sh" "$build_dir" "$install/kelvra2-export.exe" "$out/still.kvp2" \
  "$out/still.avi" 2>"$out/still.err" | tr -d '\r')
echo "export: $line"
case "$line" in "frames=$frames "*) ;; *) fail "export line '$line' ($(cat "$out/still.err"))" ;; esac

log=$(ls "$install"/data/Log/*.log 2>/dev/null | head -1)
if [ -z "$log" ]; then
  fail "no log file in $install/data/Log"
else
  expect "decodes of the still" "$(grep -c "image file decoded : .*still.png (1024x1024)" "$log")" 1
fi

# The first, a middle and the last frame show the picture's centre.
for n in 0 $((frames / 2)) $((frames - 1)); do
  ffmpeg -v error -y -i "$out/still.avi" -vf "select=eq(n\\,$n)" -vframes 1 "$out/frame$n.png" || { fail "frame $n: none"; continue; }
  differing=$(compare -metric AE -fuzz 3% "$out/frame$n.png" "$out/reference.png" null: 2>&1)
  expect "frame $n: pixels unlike the picture" "$differing" 0
done

[ "$failures" -eq 0 ] && echo "export_large_still: all checks passed"
exit $((failures > 0))
