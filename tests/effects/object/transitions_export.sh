#!/usr/bin/env bash
# A fade-in exported by kelvra2-export and decoded by ffmpeg: the first frame shows only the
# scene's background, the middle of the phase half the picture, the end the whole picture.
# transitions_export.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/../../plugin/script_checks.sh" transitions_export_out

convert -size 32x24 xc:'rgb(255,0,0)' PNG24:"$out/red.png"
printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\fade.kvp2" "display.scene=0" \
  "[scene.0]" "scene=0" "name=Root" "video.width=32" "video.height=24" "video.rate=30" "video.scale=1" \
  "audio.rate=44100" "output.audio=0" \
  "[0]" "layer=0" "frame=0,29" "[0.0]" "effect.name=画像ファイル" "ファイル=C:\\kelvra2-test\\red.png" \
  "[0.1]" "effect.name=標準描画" "[0.2]" "effect.name=フェード" "イン=0.50" "アウト=0.00" >"$out/fade.kvp2"
line=$("$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/fade.kvp2" \
  "$out/fade.avi" 2>"$out/fade.log" | tr -d '\r')
echo "fade: $line"
case "$line" in "frames=30 "*) ;; *) fail "fade: export line '$line'"; cat "$out/fade.log" ;; esac
# red channel mean (0..255) of a decoded frame
red() {
  ffmpeg -v error -y -i "$out/fade.avi" -vf "select=eq(n\,$1)" -vframes 1 "$out/frame_$1.png" &&
    convert "$out/frame_$1.png" -channel R -separate -format '%[fx:round(255*mean)]' info:
}
expect "first frame red" "$(red 0)" "0"
expect "frame 7 red (7.5 frames into 15)" "$(red 7)" "$(awk 'BEGIN { printf "%d", 255 * 7 / 15 + 0.5 }')"
expect "frame 20 red" "$(red 20)" "255"

[ "$failures" -eq 0 ] && echo "transition export checks passed"
exit $((failures > 0))
