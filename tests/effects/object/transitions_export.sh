#!/usr/bin/env bash
# A fade-in exported by kelvra2-export and decoded by ffmpeg: the first frame shows only the
# scene's background, the middle of the phase half the picture, the end the whole picture. Then
# the clock, horizontal and vertical wipes as the wipe filter draws them over a red square: nothing
# at the start, the part that the progress says (the clock's quarters turning from twelve o'clock
# clockwise, the edges passing the centre half way), and the whole square at the end.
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

# Wipes over a 40 x 40 red square, in over 12 frames: frame 3 is a quarter of the way.
convert -size 40x40 xc:'rgb(255,0,0)' PNG24:"$out/square.png"
wipe_export() {  # name pattern
  printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\$1.kvp2" "display.scene=0" \
    "[scene.0]" "scene=0" "name=Root" "video.width=40" "video.height=40" "video.rate=30" "video.scale=1" \
    "audio.rate=44100" "output.audio=0" \
    "[0]" "layer=0" "frame=0,12" "[0.0]" "effect.name=画像ファイル" "ファイル=C:\\kelvra2-test\\square.png" \
    "[0.1]" "effect.name=標準描画" "[0.2]" "effect.name=ワイプ" "イン=0.40" "アウト=0.00" "ぼかし=0" \
    "縦横比固定=0" "ワイプの種類=$2" >"$out/$1.kvp2"
  local line
  line=$("$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/$1.kvp2" \
    "$out/$1.avi" 2>"$out/$1.log" | tr -d '\r')
  case "$line" in "frames=13 "*) ;; *) fail "$1: export line '$line'"; cat "$out/$1.log" ;; esac
}
# red mean (0..255) of a part of a frame: wipe_red name frame [crop geometry]
wipe_red() {
  ffmpeg -v error -y -i "$out/$1.avi" -vf "select=eq(n\,$2)" -vframes 1 "$out/$1_$2.png" &&
    convert "$out/$1_$2.png" -crop "${3:-40x40+0+0}" +repage -channel R -separate -format '%[fx:round(255*mean)]' info:
}
# within 3 of the expected value: antialiased edges through the middle are half covered
near() { awk -v a="$2" -v b="$3" 'BEGIN { exit !(a - b <= 3 && b - a <= 3) }' || fail "$1: expected about $3, got '$2'"; }
wipe_export clock 'ワイプ(時計)'
wipe_export across 'ワイプ(横)'
wipe_export down 'ワイプ(縦)'
for name in clock across down; do
  near "$name frame 0 (nothing yet)" "$(wipe_red $name 0)" 0
  near "$name frame 3 (a quarter)" "$(wipe_red $name 3)" 64
  near "$name frame 6 (half)" "$(wipe_red $name 6)" 128
  near "$name frame 9 (three quarters)" "$(wipe_red $name 9)" 191
  near "$name frame 12 (done)" "$(wipe_red $name 12)" 255
done
# The clock turns from twelve o'clock clockwise: the upper right quarter first, the upper left last.
quarters() { echo "$(wipe_red clock "$1" 20x20+0+0) $(wipe_red clock "$1" 20x20+20+0) $(wipe_red clock "$1" 20x20+20+20) $(wipe_red clock "$1" 20x20+0+20)"; }
expect "clock frame 3 quarters (upper left, upper right, lower right, lower left)" "$(quarters 3)" "0 255 0 0"
expect "clock frame 6 quarters" "$(quarters 6)" "0 255 255 0"
expect "clock frame 9 quarters" "$(quarters 9)" "0 255 255 255"
# The edges pass the centre half way: one half shown, the other not yet; what a quarter shows
# lies inside what three quarters show.
for pair in "across 20x40+0+0 20x40+20+0" "down 40x20+0+0 40x20+0+20"; do
  read -r name first second <<<"$pair"
  halves="$(wipe_red $name 6 "$first") $(wipe_red $name 6 "$second")"
  case "$halves" in "0 255" | "255 0") ;; *) fail "$name frame 6 halves: expected one shown and one not, got $halves" ;; esac
  for crop in "$first" "$second"; do
    q=$(wipe_red $name 3 "$crop") t=$(wipe_red $name 9 "$crop")
    [ "$q" -le "$t" ] || fail "$name: $crop shows $q at a quarter but $t at three quarters"
  done
done

[ "$failures" -eq 0 ] && echo "transition export checks passed"
exit $((failures > 0))
