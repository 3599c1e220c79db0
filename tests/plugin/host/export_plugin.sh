#!/usr/bin/env bash
# kelvra2-export through the test output plug-ins (tests/plugin/host/dll/writer.c) beside the
# AVI writer: the program runs from an installation of its own whose "%Plugin%" holds the
# writers, the writers are trusted, and ffmpeg finds the raw frames and samples the
# plug-in pulled equal to its decode of the AVI writer's export of the same project, in every
# frame format and both sample formats a writer may ask for. Then the test filter plug-ins
# (tests/plugin/host/dll/filters.c) in an export read back by ImageMagick and sox: a refused
# picture, a new picture without pixels of its own, a sound object that is given silence, and
# the two plug-ins that fail to load named in the export's messages.
# export_plugin.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$source_dir/tests/plugin/script_checks.sh" export_plugin_out

inst=$out/inst
mkdir -p "$inst/data/Plugin"
cp "$build_dir/bin/kelvra2-export.exe" "$build_dir"/bin/*.dll "$build_dir"/bin/*.conf "$build_dir"/bin/script.* "$inst/"
cp "$build_dir/tests/bin/plugin-dlls/writer.kvo2" "$inst/data/Plugin/"

convert -size 64x36 gradient:red-blue -depth 8 PNG24:"$out/blocks.png"
# Trusted already, as the user answered at an earlier start (the entry takes the file's
# fingerprint at its first load); the questions themselves are the host tests' business. The
# entries of kinds the export does not scan (general plug-ins, scripts, a declined one) stay.
printf '%s\r\n' "[general.kvx2]" "trust=1" "fingerprint=99-00000001" "[sub\\declined.kvf2]" "trust=0" \
  "[writer.kvo2]" "trust=1" >"$inst/data/module.ini"
# The plug-ins of the later parts, trusted as well.
add_trusted_plugins() {
  for dll in formats.kvo2 resize.kvf2 invert.kvf2 silence.kvf2 no_media.kvf2 bad_item.kvf2; do
    cp "$build_dir/tests/bin/plugin-dlls/$dll" "$inst/data/Plugin/"
    printf '%s\r\n' "[$dll]" "trust=1" >>"$inst/data/module.ini"
  done
}
sox -n -r 44100 -c 2 -b 16 "$out/tone.wav" synth 0.5 sine 440 vol 0.5
printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\p.kvp2" "display.scene=0" \
  "[scene.0]" "scene=0" "name=Root" "video.width=64" "video.height=36" "video.rate=30" "video.scale=1" \
  "audio.rate=44100" "output.audio=1" \
  "[0]" "layer=0" "frame=0,14" "[0.0]" "effect.name=画像ファイル" "ファイル=C:\\kelvra2-test\\blocks.png" \
  "[0.1]" "effect.name=標準描画" \
  "[1]" "layer=1" "frame=0,14" "[1.0]" "effect.name=音声ファイル" "ファイル=C:\\kelvra2-test\\tone.wav" \
  "[1.1]" "effect.name=音声再生" >"$out/p.kvp2"

# run OUTPUT [PROJECT] prints the export's line; its exit code goes to OUTPUT.rc (a crash at the
# end of a finished export still fails the run).
run() {
  { "$source_dir/cmake/wine-run.sh" "$build_dir" "$inst/kelvra2-export.exe" "${2:-$out/p.kvp2}" "$1" 2>"$1.log"
    echo $? >"$1.rc"; } | tr -d '\r'
}
avi=$(run "$out/p.avi")
raw=$(run "$out/p.raw")
echo "avi: $avi"
for run_out in p.avi p.raw; do expect "$run_out exit code" "$(cat "$out/$run_out.rc")" 0; done
echo "plug-in: $raw"
case "$raw" in frames=15\ *) ;; *) fail "plug-in export line '$raw'"; cat "$out/p.raw.log" ;; esac
case "$avi" in frames=15\ *) ;; *) fail "AVI export line '$avi'"; cat "$out/p.avi.log" ;; esac

ffmpeg -v error -y -i "$out/p.avi" -f rawvideo -pix_fmt bgr24 "$out/avi.bgr"
expect "raw frame bytes" "$(stat -c %s "$out/p.raw" 2>/dev/null)" "$((64 * 36 * 3 * 15))"
cmp -s "$out/avi.bgr" "$out/p.raw" || fail "the plug-in's frames differ from the AVI writer's"
ffmpeg -v error -y -i "$out/p.avi" -f s16le -ac 2 "$out/avi.pcm"
expect "sample bytes" "$(stat -c %s "$out/p.raw.pcm" 2>/dev/null)" "$(stat -c %s "$out/avi.pcm")"
cmp -s "$out/avi.pcm" "$out/p.raw.pcm" || fail "the plug-in's samples differ from the AVI writer's"

# The writer's entry took its fingerprint; nothing else of the list changed, and a second run
# with nothing new leaves the file as it was.
ini=$(tr -d '\r' <"$inst/data/module.ini")
grep -qxF "fingerprint=99-00000001" <<<"$ini" || fail "the general plug-in's entry was dropped: $ini"
grep -qxF '[sub\declined.kvf2]' <<<"$ini" || fail "the declined entry was dropped: $ini"
writer_entry=$(sed -n '/^\[writer.kvo2\]$/,/^\[/p' <<<"$ini")
grep -qE '^fingerprint=[0-9a-f]+-[0-9a-f]{16}$' <<<"$writer_entry" || fail "no adopted fingerprint: $ini"
cp "$inst/data/module.ini" "$out/module.before"
run "$out/again.avi" >/dev/null
expect "again.avi exit code" "$(cat "$out/again.avi.rc")" 0
cmp -s "$out/module.before" "$inst/data/module.ini" || fail "a run with nothing new rewrote module.ini"

# 2. The format writer: every frame in YUY2, 16-bit RGBA, half-float RGBA and 48-bit YCbCr rows
# (each frame the size of its format's rows, top row first) against the AVI writer's frames, and
# the sound as float samples against its 16-bit samples; the format and tag it may not ask for
# give nothing, and the log names them.
add_trusted_plugins
rm -f "$inst"/data/Log/*.log
fmt=$(run "$out/p.fmt")
echo "formats: $fmt"
expect "p.fmt exit code" "$(cat "$out/p.fmt.rc")" 0
case "$fmt" in frames=15\ *) ;; *) fail "format export line '$fmt'"; cat "$out/p.fmt.log" ;; esac
expect "unknown format answers" "$(tr -d '\r' <"$out/p.fmt" 2>/dev/null)" "$(printf 'unknown video null\nunknown audio read 0')"
for format in yuy2:2 pa64:8 hf64:8 yc48:6; do
  expect "${format%:*} bytes" "$(stat -c %s "$out/p.fmt.${format%:*}" 2>/dev/null)" "$((64 * ${format#*:} * 36 * 15))"
done
# The AVI's frames as 8-bit RGB, top row first.
ffmpeg -v error -y -i "$out/p.avi" -f rawvideo -pix_fmt rgb24 "$out/avi.rgb"
convert -size 64x36 -depth 8 "rgb:$out/avi.rgb[7]" "PNG24:$out/avi7.png"
ffmpeg -v error -y -f rawvideo -pix_fmt yuyv422 -s 64x36 -i "$out/p.fmt.yuy2" -f rawvideo -pix_fmt rgb24 "$out/yuy2.rgb"
convert -size 64x36 -depth 8 "rgb:$out/yuy2.rgb[7]" "PNG24:$out/yuy2.png"
convert -size 64x36 -depth 16 "rgba:$out/p.fmt.pa64[7]" -alpha off -depth 8 "PNG24:$out/pa64.png"
convert -size 64x36 -depth 16 -define quantum:format=floating-point "rgba:$out/p.fmt.hf64[7]" -alpha off -depth 8 "PNG24:$out/hf64.png"
psnr_at_least "PA64 frame 7" "$out/pa64.png" "$out/avi7.png" 45
psnr_at_least "HF64 frame 7" "$out/hf64.png" "$out/avi7.png" 45
psnr_at_least "YUY2 frame 7" "$out/yuy2.png" "$out/avi7.png" 30
sox -t f32 -r 44100 -c 2 "$out/p.fmt.f32" "$out/f32.wav"
sox -t s16 -r 44100 -c 2 "$out/avi.pcm" "$out/s16.wav"
expect "float samples" "$(soxi -s "$out/f32.wav")" "$(soxi -s "$out/s16.wav")"
difference=$(sox -m -v 1 "$out/f32.wav" -v -1 "$out/s16.wav" -n stats 2>&1 | awk '/^Max level/ { print $3 }')
awk -v d="$difference" 'BEGIN { exit !(d != "" && d < 2.0 / 32768) }' ||
  fail "float samples differ from the 16-bit ones by $difference"
log=$(cat "$inst"/data/Log/*.log 2>/dev/null)
for line in "invalid video format. in Plugin::ExternalOutputFile::getVideo()" "invalid audio format. in Plugin::ExternalOutputFile::getAudio()"; do
  grep -qF "$line" <<<"$log" || fail "the log has no '$line'"
done

# 3. Filter plug-ins in an AVI export: frames 0-4 the picture refused (the black background),
# frames 5-9 a new 16x8 picture without pixels of its own whose inversion with alpha is a white
# block in the middle, frames 10-14 the picture itself; the sound object given silence adds
# 0.25 and -0.25 to it.
printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\f.kvp2" "display.scene=0" \
  "[scene.0]" "scene=0" "name=Root" "video.width=64" "video.height=36" "video.rate=30" "video.scale=1" \
  "audio.rate=44100" "output.audio=1" \
  "[0]" "layer=0" "frame=0,4" "[0.0]" "effect.name=画像ファイル" "ファイル=C:\\kelvra2-test\\blocks.png" \
  "[0.1]" "effect.name=作り直し(テスト)" "拒否=1" "[0.2]" "effect.name=標準描画" \
  "[1]" "layer=0" "frame=5,9" "[1.0]" "effect.name=画像ファイル" "ファイル=C:\\kelvra2-test\\blocks.png" \
  "[1.1]" "effect.name=作り直し(テスト)" "[1.2]" "effect.name=反転(テスト)" "アルファも反転=1" "[1.3]" "effect.name=標準描画" \
  "[2]" "layer=0" "frame=10,14" "[2.0]" "effect.name=画像ファイル" "ファイル=C:\\kelvra2-test\\blocks.png" \
  "[2.1]" "effect.name=標準描画" \
  "[3]" "layer=1" "frame=0,14" "[3.0]" "effect.name=無音(テスト)" "[3.1]" "effect.name=音声再生" >"$out/f.kvp2"
filtered=$(run "$out/f.avi" "$out/f.kvp2")
echo "filters: $filtered"
expect "f.avi exit code" "$(cat "$out/f.avi.rc")" 0
ffmpeg -v error -y -i "$out/f.avi" -f rawvideo -pix_fmt rgb24 "$out/f.rgb"
frame() { convert -size 64x36 -depth 8 "rgb:$out/f.rgb[$1]" "PNG24:$out/f$1.png"; }
frame 2 && frame 7 && frame 12
expect "refused picture: brightest value" "$(convert "$out/f2.png" -format '%[fx:maxima]' info:)" 0
expect "new picture: white area" "$(convert "$out/f7.png" -threshold 50% -format '%[fx:round(mean*w*h)] %@' info:)" "128 16x8+24+14"
psnr_at_least "unfiltered frame 12" "$out/f12.png" "$out/blocks.png" 40
ffmpeg -v error -y -i "$out/f.avi" -vn "$out/f.wav"
for channel in 1:0.25 2:-0.25; do
  levels=$(sox "$out/f.wav" -n remix "${channel%:*}" stats 2>&1 | awk '/^Min level/ { min = $3 } /^Max level/ { max = $3 } END { print min, max }')
  awk -v l="$levels" -v want="${channel#*:}" 'BEGIN { split(l, v, " "); exit !(v[1] - want < 0.001 && want - v[1] < 0.001 && v[2] - want < 0.001 && want - v[2] < 0.001) }' ||
    fail "channel ${channel%:*} of the sound object: min and max $levels, not ${channel#*:}"
done
boxes=$(cat "$out/f.avi.messages.txt" 2>/dev/null)
for text in "Failed to register filter plugin." "invalid filter plugin flag" "Failed to register effect." "invalid item type"; do
  grep -qF "$text" <<<"$boxes" || fail "the export's messages have no '$text': $boxes"
done

[ "$failures" -eq 0 ] && echo "export plug-in checks passed"
exit $((failures > 0))
