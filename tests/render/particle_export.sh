#!/usr/bin/env bash
# Particles exported by kelvra2-export and decoded by ffmpeg: a 2x2 white picture emitted 20 times
# a second straight to the left at 80 pixels a second shows one particle at the first frame and
# eleven, 4 pixels apart, half a second later; a second export gives the same frames.
# particle_export.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/../plugin/script_checks.sh" particle_export_out

convert -size 2x2 xc:white PNG24:"$out/white.png"
printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\particles.kvp2" "display.scene=0" \
  "[scene.0]" "scene=0" "name=Root" "video.width=64" "video.height=32" "video.rate=10" "video.scale=1" \
  "audio.rate=44100" "output.audio=0" \
  "[0]" "layer=0" "frame=0,9" "[0.0]" "effect.name=画像ファイル" "ファイル=C:\\kelvra2-test\\white.png" \
  "[0.1]" "effect.name=パーティクル出力" "X=20.00" "出力頻度=20.0" "出力速度=80.0" "出力方向=90.00" \
  "拡散角度=0.00" >"$out/particles.kvp2"
for run in 1 2; do
  line=$("$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/particles.kvp2" \
    "$out/particles$run.avi" 2>"$out/particles$run.log" | tr -d '\r')
  case "$line" in "frames=10 "*) ;; *) fail "run $run: export line '$line'"; cat "$out/particles$run.log" ;; esac
done
expect "stream" "$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,r_frame_rate \
  -of csv=p=0 "$out/particles1.avi")" "64,32,10/1"
# white pixels of a decoded frame, and the columns that hold them
frame() {
  ffmpeg -v error -y -i "$out/particles$2.avi" -vf "select=eq(n\,$1)" -vframes 1 "$out/frame_$1_$2.png"
}
white() { convert "$out/frame_$1_1.png" -colorspace Gray -threshold 50% -format '%[fx:round(mean*w*h)]' info:; }
frame 0 1 && frame 5 1 && frame 5 2
expect "frame 0 white pixels (one particle)" "$(white 0)" 4
expect "frame 5 white pixels (eleven particles)" "$(white 5)" 44
expect "frame 5 newest particle at the emitter" \
  "$(convert "$out/frame_5_1.png" -crop 2x2+51+15 -colorspace Gray -format '%[fx:round(255*mean)]' info:)" 255
expect "frame 5 oldest particle 40 pixels left" \
  "$(convert "$out/frame_5_1.png" -crop 2x2+11+15 -colorspace Gray -format '%[fx:round(255*mean)]' info:)" 255
expect "the second export's frame 5" "$(compare -metric AE "$out/frame_5_1.png" "$out/frame_5_2.png" null: 2>&1)" 0

[ "$failures" -eq 0 ] && echo "particle export checks passed"
exit $((failures > 0))
