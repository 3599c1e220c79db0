#!/usr/bin/env bash
# Exports AVI, PNG, JPEG and numbered files through the writers (plugin_tests.exe under Wine) and
# checks them with ffprobe, ffmpeg and ImageMagick: codec, size, rate, frame and sample counts,
# and decoded pixels and samples against the bytes the writers were given.
# avi_tools.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
out=tools_out
rm -rf "$out" && mkdir -p "$out"
KELVRA2_EXPORT_DIR=$out "$source_dir/cmake/wine-run.sh" "$build_dir" plugin_tests.exe \
  --gtest_filter='*ToolExport*' >"$out/export.log" 2>&1 || { cat "$out/export.log"; exit 1; }
grep -q "SKIPPED\|FAILED" "$out/export.log" && { cat "$out/export.log"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() { [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"; }
md5() { md5sum | cut -d' ' -f1; }

# name, expected video stream, ffmpeg pixel format, expected audio stream ("" without), ffmpeg sample format
check_avi() {
  local name=$1 video=$2 pix=$3 audio=$4 sample=$5 file="$out/$1.avi"
  expect "$name video stream" "$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames -of csv=p=0 "$file")" "$video"
  expect "$name frames" "$(ffmpeg -v error -i "$file" -map 0:v -f rawvideo -pix_fmt "$pix" - | md5)" \
    "$(md5 <"$out/$name.video.raw")"
  expect "$name audio stream" "$(ffprobe -v error -select_streams a:0 \
    -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$file")" "$audio"
  [ -z "$audio" ] && return
  local decoded
  decoded=$(ffmpeg -v error -i "$file" -map 0:a -f "$sample" - | wc -c)
  expect "$name audio bytes" "$decoded" "$(wc -c <"$out/$name.audio.raw")"
  expect "$name samples" "$(ffmpeg -v error -i "$file" -map 0:a -f "$sample" - | md5)" "$(md5 <"$out/$name.audio.raw")"
}

check_avi rgb24_pcm16 "rawvideo,34,18,bgr24,30000/1001,12" bgr24 "pcm_s16le,48000,2" s16le
check_avi rgba32_float "rawvideo,32,16,bgra,25/1,10" bgra "pcm_f32le,44100,2" f32le
check_avi yuy2_silent "rawvideo,34,18,yuyv422,24/1,8" yuyv422 "" s16le
# OpenDML: several RIFF parts, every frame read; a cancelled export is still a valid file.
check_avi odml "rawvideo,32,16,bgr24,25/1,40" bgr24 "pcm_s16le,44100,2" s16le
check_avi odml_cancel "rawvideo,32,16,bgr24,25/1,10" bgr24 "pcm_s16le,44100,2" s16le
check_avi odml_every_frame "rawvideo,32,16,bgr24,25/1,6" bgr24 "pcm_s16le,44100,2" s16le
# Through the export driver: frames rendered on the GPU, a selection scaled to the output size,
# the whole scene, and an export cancelled with Escape after frame 6.
check_avi service_selection_scaled "rawvideo,32,18,bgr24,30/1,10" bgr24 "pcm_s16le,48000,2" s16le
check_avi service_whole_scene "rawvideo,64,36,bgr24,30/1,30" bgr24 "pcm_s16le,48000,2" s16le
check_avi service_padded_rows "rawvideo,30,17,bgr24,30/1,30" bgr24 "pcm_s16le,48000,2" s16le
check_avi service_cancel "rawvideo,32,16,bgr24,30/1,7" bgr24 "pcm_s16le,48000,2" s16le
parts=$(grep -a -o "AVIX" "$out/odml.avi" | wc -l)
[ "$parts" -ge 2 ] || fail "odml: expected AVIX parts, found $parts"

# PNG with alpha reads back with it, straight (un-premultiplied) colours; without, no alpha.
expect "png alpha" "$(identify -format '%m %w %h %[channels] %A' "$out/png_alpha.png")" "PNG 10 6 srgba True"
expect "png alpha pixels" "$(convert "$out/png_alpha.png" -depth 8 rgba:- | md5)" "$(md5 <"$out/png_alpha.rgba.raw")"
expect "png opaque" "$(identify -format '%m %w %h %[channels] %A' "$out/png_opaque.png")" "PNG 10 6 srgb False"
expect "png opaque pixels" "$(convert "$out/png_opaque.png" -depth 8 rgb:- | md5)" "$(md5 <"$out/png_opaque.rgb.raw")"

# JPEG of the cursor frame; the quality shows when the system encoder honours the option.
expect "jpeg" "$(identify -format '%m %w %h' "$out/jpg_q95.jpg")" "JPEG 10 6"
q95=$(identify -format '%Q' "$out/jpg_q95.jpg")
q20=$(identify -format '%Q' "$out/jpg_q20.jpg")
if [ "$q95" = "$q20" ]; then
  echo "NOTE: the system JPEG encoder ignored the quality option (both files at quality $q95)"
else
  [ "$q95" -ge 90 ] && [ "$q20" -le 30 ] || fail "jpeg quality: 95 gave $q95, 20 gave $q20"
fi

# Numbered images: 12 frames give two digits, numbered from 0.
expect "numbered names" "$(cd "$out" && ls seq*.png | tr '\n' ' ')" \
  "seq00.png seq01.png seq02.png seq03.png seq04.png seq05.png seq06.png seq07.png seq08.png seq09.png seq10.png seq11.png "
expect "numbered image" "$(identify -format '%m %w %h %[channels]' "$out/seq11.png")" "PNG 10 6 srgba"

[ "$failures" -eq 0 ] && echo "all file checks passed"
exit $((failures > 0))
