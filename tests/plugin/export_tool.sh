#!/usr/bin/env bash
# The whole export path of kelvra2-export (project file, edit service, video render worker,
# export caches, AVI writer) on a small project of one image object, read back with ffprobe and
# ffmpeg: the frames are the image itself, and "output.width"/"output.height" scale them.
# export_tool.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/script_checks.sh" export_tool_out

# 4 x 4 blocks of distinct colours: halving the size with linear filtering stays inside a block.
convert -size 16x9 xc: -fx "rgb(i*16/255, j*28/255, (i+j)*7/255)" -filter point -resize 400% \
  -depth 8 PNG24:"$out/blocks.png"
convert "$out/blocks.png" -filter point -resize 50% -depth 8 PNG24:"$out/blocks_half.png"

# name, output size keys, frame count
write_project() {
  local name=$1 size_keys=$2
  printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\$name.kvp2" "display.scene=0" \
    "[scene.0]" "scene=0" "name=Root" "video.width=64" "video.height=36" "video.rate=30" "video.scale=1" \
    "audio.rate=44100" "output.audio=0" $size_keys \
    "[0]" "layer=0" "frame=0,9" "[0.0]" "effect.name=画像ファイル" "ファイル=C:\\kelvra2-test\\blocks.png" \
    "[0.1]" "effect.name=標準描画" >"$out/$name.kvp2"
}
write_project full ""
write_project half "output.width=32 output.height=18"

for name in full half; do
  line=$("$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/$name.kvp2" \
    "$out/$name.avi" 2>"$out/$name.log" | tr -d '\r')
  echo "$name: $line"
  case "$line" in frames=10\ *) ;; *) fail "$name: export line '$line'"; cat "$out/$name.log" ;; esac
done

expect "full stream" "$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=codec_name,width,height,pix_fmt,nb_read_frames -of csv=p=0 "$out/full.avi")" "rawvideo,64,36,bgr24,10"
expect "half stream" "$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=codec_name,width,height,pix_fmt,nb_read_frames -of csv=p=0 "$out/half.avi")" "rawvideo,32,18,bgr24,10"
# Every decoded frame is the image (at most 1 level apart per channel).
for pair in "full blocks.png" "half blocks_half.png"; do
  set -- $pair
  for frame in 0 9; do
    ffmpeg -v error -y -i "$out/$1.avi" -vf "select=eq(n\,$frame)" -vframes 1 "$out/$1_$frame.png"
    differ=$(compare -metric AE -fuzz 0.5% "$out/$1_$frame.png" "$out/$2" null: 2>&1)
    expect "$1 frame $frame pixels differing from $2" "$differ" "0"
  done
done

# A width whose rows need padding, drawn twice by adding: every pixel exact, sums past white
# clipped to white.
convert -size 61x7 xc: -channel R -fx "i*4/255" -channel G -fx "(j*36+40)/255" -channel B -fx "(255-i*3)/255" \
  +channel -depth 8 PNG24:"$out/odd.png"
convert "$out/odd.png" -evaluate multiply 2 -depth 8 PNG24:"$out/odd_added.png"
printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\odd.kvp2" "display.scene=0" \
  "[scene.0]" "scene=0" "name=Root" "video.width=61" "video.height=7" "video.rate=30" "video.scale=1" \
  "audio.rate=44100" "output.audio=0" \
  "[0]" "layer=0" "frame=0,1" "[0.0]" "effect.name=画像ファイル" "ファイル=C:\\kelvra2-test\\odd.png" \
  "[0.1]" "effect.name=標準描画" \
  "[1]" "layer=1" "frame=0,1" "[1.0]" "effect.name=画像ファイル" "ファイル=C:\\kelvra2-test\\odd.png" \
  "[1.1]" "effect.name=標準描画" "合成モード=加算" >"$out/odd.kvp2"
line=$("$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/odd.kvp2" \
  "$out/odd.avi" 2>"$out/odd.log" | tr -d '\r')
case "$line" in frames=2\ *) ;; *) fail "odd: export line '$line'"; cat "$out/odd.log" ;; esac
ffmpeg -v error -y -i "$out/odd.avi" -vf "select=eq(n\,1)" -vframes 1 "$out/odd_1.png"
expect "odd width frame pixels differing" "$(compare -metric AE "$out/odd_1.png" "$out/odd_added.png" null: 2>&1)" "0"

# A frame-sized picture on frame 0 only, a small one on both: frame 1 shows nothing of frame 0
# around the small picture (the kept frame buffer is cleared although its first picture is no
# longer frame-sized).
convert -size 16x8 xc:"rgb(200,40,90)" -depth 8 PNG24:"$out/small.png"
convert -size 64x36 xc:black "$out/small.png" -gravity center -composite -depth 8 PNG24:"$out/small_alone.png"
printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\cleared.kvp2" "display.scene=0" \
  "[scene.0]" "scene=0" "name=Root" "video.width=64" "video.height=36" "video.rate=30" "video.scale=1" \
  "audio.rate=44100" "output.audio=0" \
  "[0]" "layer=0" "frame=0,0" "[0.0]" "effect.name=画像ファイル" "ファイル=C:\\kelvra2-test\\blocks.png" \
  "[0.1]" "effect.name=標準描画" \
  "[1]" "layer=1" "frame=0,1" "[1.0]" "effect.name=画像ファイル" "ファイル=C:\\kelvra2-test\\small.png" \
  "[1.1]" "effect.name=標準描画" >"$out/cleared.kvp2"
line=$("$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/cleared.kvp2" \
  "$out/cleared.avi" 2>"$out/cleared.log" | tr -d '\r')
case "$line" in frames=2\ *) ;; *) fail "cleared: export line '$line'"; cat "$out/cleared.log" ;; esac
ffmpeg -v error -y -i "$out/cleared.avi" -vf "select=eq(n\,1)" -vframes 1 "$out/cleared_1.png"
expect "second frame pixels differing from the small picture alone" \
  "$(compare -metric AE "$out/cleared_1.png" "$out/small_alone.png" null: 2>&1)" "0"

[ "$failures" -eq 0 ] && echo "export tool checks passed"
exit $((failures > 0))
