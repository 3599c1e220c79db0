#!/usr/bin/env bash
# Movies whose video needs an installed codec, exported by kelvra2-export: three test codecs are
# installed as Video for Windows drivers (the registry's Drivers32 list, where Windows finds
# them). One faults when asked about the format, one faults on every frame: each movie fails
# with a message naming it and the export goes on with the rest. The third decodes only through
# the extended messages: its green frames reach the export.
# export_codec.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/script_checks.sh" export_codec_out
unset KELVRA2_UNATTENDED  # each run records its boxes beside its output
winpath() { echo "Z:${1//\//\\}"; }
dlls=$PWD/plugin-dlls

(
  . "$source_dir/scripts/wine-env.sh" "$build_dir"
  for codec in kfl1 kfl2 kex3; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Drivers32' /v "vidc.$codec" \
      /d "$(winpath "$dlls/codec_$codec.dll")" /f >/dev/null 2>&1
  done
) || fail "the test codecs could not be registered"

# A red 16x8 movie of 10 frames whose stream names the codec (handler and compression).
movie() {
  ffmpeg -v error -y -f lavfi -i "color=red:size=16x8:rate=30:duration=0.34" -frames:v 10 -c:v rawvideo \
    -pix_fmt bgr24 "$out/$1.avi"
  local strh strf
  strh=$(LC_ALL=C grep -obUaP 'strh' "$out/$1.avi" | head -1 | cut -d: -f1)
  strf=$(LC_ALL=C grep -obUaP 'strf' "$out/$1.avi" | head -1 | cut -d: -f1)
  printf '%s' "$1" | dd of="$out/$1.avi" bs=1 seek=$((strh + 12)) conv=notrunc status=none
  printf '%s' "$1" | dd of="$out/$1.avi" bs=1 seek=$((strf + 24)) conv=notrunc status=none
}
convert -size 16x8 xc:'rgb(0,0,255)' -depth 8 PNG24:"$out/blue.png"
# layer 0: a blue image; layer 1: the movie over it.
project() {
  movie "$1"
  printf '%s\r\n' "[project]" "version=2003200" "file=$(winpath "$out/$1.kvp2")" "display.scene=0" \
    "[scene.0]" "scene=0" "video.width=16" "video.height=8" "video.rate=30" "video.scale=1" \
    "audio.rate=44100" "output.audio=0" \
    "[0]" "layer=0" "frame=0,9" "[0.0]" "effect.name=画像ファイル" "ファイル=$(winpath "$out/blue.png")" \
    "[0.1]" "effect.name=標準描画" \
    "[1]" "layer=1" "frame=0,9" "[1.0]" "effect.name=動画ファイル" "ファイル=$(winpath "$out/$1.avi")" \
    "[1.1]" "effect.name=映像再生" >"$out/$1.kvp2"
}
pixel() { convert "$1" -format "%[pixel:p{8,4}]" info:; }

for codec in kfl1 kfl2 kex3; do
  project $codec
  line=$(timeout 120 "$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" \
    "$out/$codec.kvp2" "$out/$codec-out.avi" 2>"$out/$codec.err" | tr -d '\r')
  rc=${PIPESTATUS[0]}
  expect "$codec exit code" "$rc" 0
  case "$line" in frames=10\ *) ;; *) fail "$codec: export line '$line' ($(cat "$out/$codec.err"))" ;; esac
  ffmpeg -v error -y -i "$out/$codec-out.avi" -vf "select=eq(n\,5)" -vframes 1 "$out/$codec-5.png"
done

# The faulting codecs: the movie is named in a message, the image under it still exported.
for codec in kfl1 kfl2; do
  boxes=$(cat "$out/$codec-out.avi.messages.txt" 2>/dev/null)
  grep -qF "$codec.avi" <<<"$boxes" || fail "$codec: the movie is not named in: $boxes"
  expect "$codec frame 5" "$(pixel "$out/$codec-5.png")" "srgb(0,0,255)"
done
grep -qF "ICSendMessage" "$out/kfl2-out.avi.messages.txt" 2>/dev/null ||
  fail "kfl2: the faulting call is not named in: $(cat "$out/kfl2-out.avi.messages.txt" 2>/dev/null)"
# The codec that decodes only through the extended messages.
expect "kex3 frame 5" "$(pixel "$out/kex3-5.png")" "srgb(0,200,0)"

[ "$failures" -eq 0 ] && echo "export_codec: all checks passed"
exit $((failures > 0))
