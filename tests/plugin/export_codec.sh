#!/usr/bin/env bash
# Movies whose video needs an installed codec, exported by kelvra2-export: four test codecs are
# installed as Video for Windows drivers (the registry's Drivers32 list, where Windows finds
# them). One faults when asked about the format, one faults on every frame: each movie fails
# with a message naming it and the export goes on with the rest. The third decodes only through
# the extended messages: its green frames reach the export. The fourth paints by the chunk id it
# is given: green for a key frame ("00db"), red for a delta frame ("00dc"). The last two decode
# only into 24- and 16-bit pictures: a 16-bit movie whose codec exchanges red and blue in its
# 24-bit picture is read through the codec's 16-bit picture; a 24-bit movie is read at 24 bits as
# the codec writes it.
# Sounds whose format needs an audio codec: six test ACM drivers installed likewise. Two
# codecs of one format with their priorities set against the listing order: the first by
# priority decodes. A driver offering its format as a converter only is not used, and one that
# faults fails its sound with a message naming the call; the export goes on. Two more codecs of
# one format: the first by priority decodes the 22050 Hz stream it opens, the second takes the
# 44100 Hz stream the first refuses to open, and fails the conversion of an 11025 Hz stream,
# which is reported with its MMRESULT.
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
  for codec in kfl1 kfl2 kex3 kdb4 ksw5 kok6; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Drivers32' /v "vidc.$codec" \
      /d "$(winpath "$dlls/codec_$codec.dll")" /f >/dev/null 2>&1
  done
  # The audio codecs go in the [drivers32] section of system.ini, the list's other home: Wine's
  # audio codec manager takes only the first "msacm." entry of the registry's list.
  python3 - "$WINEPREFIX/drive_c/windows/system.ini" "$(winpath "$dlls")" <<'PY' || exit 1
import sys
path, dlls = sys.argv[1], sys.argv[2]
lines = open(path, encoding="latin-1").read().splitlines()
lines = [l for l in lines if not l.startswith("msacm.k")]
at = lines.index("[drivers32]") + 1
while at < len(lines) and not lines[at].startswith("["):
    at += 1
lines[at:at] = [f"msacm.{c}={dlls}\\acm_{c}.dll" for c in ("kac1", "kac2", "kcv3", "kfl4", "kme6", "krf5")]
open(path, "w", encoding="latin-1", newline="\r\n").write("\n".join(lines) + "\n")
PY
  priorities='HKCU\Software\Microsoft\Multimedia\Audio Compression Manager\Priority v4.00'
  wine reg add "$priorities" /v Priority1 /d "1, msacm.kac2" /f >/dev/null 2>&1 &&
    wine reg add "$priorities" /v Priority2 /d "1, msacm.kac1" /f >/dev/null 2>&1 &&
    wine reg add "$priorities" /v Priority3 /d "1, msacm.krf5" /f >/dev/null 2>&1 &&
    wine reg add "$priorities" /v Priority4 /d "1, msacm.kme6" /f >/dev/null 2>&1
) || fail "the test codecs could not be registered"

# A red 16x8 movie of 10 frames whose stream names the codec (handler and compression), 24 bits a
# pixel unless the codec is the one given 16-bit pictures.
movie() {
  local format=bgr24
  [ "$1" = ksw5 ] && format=rgb555le
  ffmpeg -v error -y -f lavfi -i "color=red:size=16x8:rate=30:duration=0.34" -frames:v 10 -c:v rawvideo \
    -pix_fmt $format "$out/$1.avi"
  local strh strf
  strh=$(LC_ALL=C grep -obUaP 'strh' "$out/$1.avi" | head -1 | cut -d: -f1)
  strf=$(LC_ALL=C grep -obUaP 'strf' "$out/$1.avi" | head -1 | cut -d: -f1)
  printf '%s' "$1" | dd of="$out/$1.avi" bs=1 seek=$((strh + 12)) conv=notrunc status=none
  printf '%s' "$1" | dd of="$out/$1.avi" bs=1 seek=$((strf + 24)) conv=notrunc status=none
  # Frame 5 becomes a delta frame: its index entry loses the key-frame flag.
  local idx1
  idx1=$(LC_ALL=C grep -obUaP 'idx1' "$out/$1.avi" | tail -1 | cut -d: -f1)
  printf '\x00' | dd of="$out/$1.avi" bs=1 seek=$((idx1 + 8 + 16 * 5 + 4)) conv=notrunc status=none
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

for codec in kfl1 kfl2 kex3 kdb4 ksw5 kok6; do
  project $codec
  line=$(timeout 120 "$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" \
    "$out/$codec.kvp2" "$out/$codec-out.avi" 2>"$out/$codec.err" | tr -d '\r')
  rc=${PIPESTATUS[0]}
  expect "$codec exit code" "$rc" 0
  case "$line" in frames=10\ *) ;; *) fail "$codec: export line '$line' ($(cat "$out/$codec.err"))" ;; esac
  for n in 4 5; do
    ffmpeg -v error -y -i "$out/$codec-out.avi" -vf "select=eq(n\,$n)" -vframes 1 "$out/$codec-$n.png"
  done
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
# The codec told the chunk id: a key frame, then the delta frame.
expect "kdb4 frame 4" "$(pixel "$out/kdb4-4.png")" "srgb(0,200,0)"
expect "kdb4 frame 5" "$(pixel "$out/kdb4-5.png")" "srgb(200,0,0)"
# (201, 3, 41) through the 16-bit picture (5 bits a channel, widened), and at 24 bits as it is.
for n in 4 5; do
  expect "ksw5 frame $n" "$(pixel "$out/ksw5-$n.png")" "srgb(206,0,41)"
  expect "kok6 frame $n" "$(pixel "$out/kok6-$n.png")" "srgb(201,3,41)"
done

# Sounds: one second of each made-up format (one byte per sample, mono) in turn.
wav() {  # FILE TAG [RATE]
  python3 - "$1" "$2" "${3:-44100}" <<'PY'
import struct, sys
rate = int(sys.argv[3])
fmt = struct.pack("<HHIIHHH", int(sys.argv[2], 16), 1, rate, rate, 1, 8, 0)
data = bytes([128]) * rate
body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
}
wav "$out/kac.wav" 7A01
wav "$out/kcv.wav" 7A02
wav "$out/kfl.wav" 7A03
wav "$out/kme.wav" 7A04
wav "$out/kmp.wav" 7A04 22050
wav "$out/kmf.wav" 7A04 11025
sound() {  # N LAYER START END FILE
  printf '%s\r\n' "[$1]" "layer=$2" "frame=$3,$4" "[$1.0]" "effect.name=音声ファイル" "ファイル=$(winpath "$5")" \
    "[$1.1]" "effect.name=音声再生"
}
{ printf '%s\r\n' "[project]" "version=2003200" "file=$(winpath "$out/sounds.kvp2")" "display.scene=0" \
    "[scene.0]" "scene=0" "video.width=16" "video.height=8" "video.rate=30" "video.scale=1" \
    "audio.rate=44100" "output.audio=1" \
    "[0]" "layer=0" "frame=0,179" "[0.0]" "effect.name=画像ファイル" "ファイル=$(winpath "$out/blue.png")" \
    "[0.1]" "effect.name=標準描画"
  sound 1 1 0 29 "$out/kac.wav"
  sound 2 2 30 59 "$out/kcv.wav"
  sound 3 3 60 89 "$out/kfl.wav"
  sound 4 4 90 119 "$out/kme.wav"
  sound 5 5 120 149 "$out/kmp.wav"
  sound 6 6 150 179 "$out/kmf.wav"; } >"$out/sounds.kvp2"
line=$(timeout 120 "$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" \
  "$out/sounds.kvp2" "$out/sounds-out.avi" 2>"$out/sounds.err" | tr -d '\r')
expect "sounds exit code" "${PIPESTATUS[0]}" 0
case "$line" in frames=180\ *) ;; *) fail "sounds: export line '$line' ($(cat "$out/sounds.err"))" ;; esac
ffmpeg -v error -y -i "$out/sounds-out.avi" -vn -c:a pcm_s16le "$out/sounds.wav"
level() {  # START FIELD: a field of sox stat over one second of the left channel
  sox "$out/sounds.wav" -n trim "$1" 0.9 remix 1 stat 2>&1 | awk -v f="$2" 'index($0, f) == 1 { print $NF }'
}
# The priority-1 driver (kac2) writes 16000 per sample, the other 8000.
awk -v v="$(level 0.05 "Mean    amplitude")" 'BEGIN { exit !(v > 0.47 && v < 0.51) }' ||
  fail "sounds: second 0 is not the priority-1 codec's 16000: mean $(level 0.05 "Mean    amplitude")"
# The priority-2 driver (kme6) takes the stream the priority-1 one (krf5) refuses: 12000; the
# 22050 Hz stream is the priority-1 driver's: 8000.
awk -v v="$(level 3.05 "Mean    amplitude")" 'BEGIN { exit !(v > 0.35 && v < 0.38) }' ||
  fail "sounds: second 3 is not the priority-2 codec's 12000: mean $(level 3.05 "Mean    amplitude")"
awk -v v="$(level 4.05 "Mean    amplitude")" 'BEGIN { exit !(v > 0.23 && v < 0.26) }' ||
  fail "sounds: second 4 is not the priority-1 codec's 8000: mean $(level 4.05 "Mean    amplitude")"
for second in 1 2 5; do
  awk -v v="$(level $second.05 "Maximum amplitude")" 'BEGIN { exit !(v != "" && v < 0.001) }' ||
    fail "sounds: second $second is not silent: peak $(level $second.05 "Maximum amplitude")"
done
boxes=$(cat "$out/sounds-out.avi.messages.txt" 2>/dev/null)
grep -qF "kac.wav" <<<"$boxes" && fail "sounds: the decoded sound is reported in: $boxes"
grep -qF "kcv.wav" <<<"$boxes" || fail "sounds: the converter-only format is not reported in: $boxes"
grep -qF "kfl.wav" <<<"$boxes" || fail "sounds: the faulting codec's sound is not named in: $boxes"
grep -qF "acmStreamConvert" <<<"$boxes" || fail "sounds: the faulting call is not named in: $boxes"
grep -qF "kme.wav" <<<"$boxes" && fail "sounds: the sound of the priority-2 codec is reported in: $boxes"
grep -qF "kmp.wav" <<<"$boxes" && fail "sounds: the 22050 Hz sound is reported in: $boxes"
# The failed conversion: the sound named with the message and the codec's MMRESULT (ACMERR_NOTPOSSIBLE).
grep -A4 -F "kmf.wav" <<<"$boxes" | grep -qF "acmStreamConvert failed." ||
  fail "sounds: the failed conversion of kmf.wav is not reported in: $boxes"
grep -A6 -F "kmf.wav" <<<"$boxes" | grep -qF "MMRESULT = 512" ||
  fail "sounds: the MMRESULT of kmf.wav is not reported in: $boxes"

[ "$failures" -eq 0 ] && echo "export_codec: all checks passed"
exit $((failures > 0))
