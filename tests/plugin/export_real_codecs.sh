#!/usr/bin/env bash
# AVI files written by ffmpeg with the codecs the platform decodes, exported by kelvra2-export
# and compared with ffmpeg's own decoding of the same files.
# Video (a 160x120 test pattern, 60 frames): the scene plays the movie from frame 0 to 44, then
# from frame 30 on (a backward jump onto a frame that is not a key frame); key frames, frames
# after them and the frames after the jump are compared by PSNR.
# Sound (44.1 kHz stereo, 500 Hz then 1500 Hz): each file plays in its own two seconds, some
# from a point inside the file (a jump there); a file that decodes matches ffmpeg's level and
# tone at the same place of the file, a file the program does not read stays silent and its
# message names the true reason.
# export_real_codecs.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/script_checks.sh" export_real_codecs_out
unset KELVRA2_UNATTENDED  # each run records its boxes beside its output
winpath() { echo "Z:${1//\//\\}"; }
ff() { ffmpeg -nostdin -v error -y "$@"; }
# expect_near NAME VALUE TARGET TOLERANCE
expect_near() {
  awk -v v="$2" -v t="$3" -v d="$4" 'BEGIN { exit !(v != "" && v - t <= d && t - v <= d) }' ||
    fail "$1: expected $3 ± $4, got '$2'"
}
# The boxes of files that failed to read.
failures_in() { grep -F "ファイルの読み込みに失敗しました" "$1" 2>/dev/null; }
export_project() {  # NAME FRAMES: exports NAME.kvp2 to NAME-out.avi, which must hold FRAMES frames
  local line
  line=$(timeout 180 "$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" \
    "$out/$1.kvp2" "$out/$1-out.avi" 2>"$out/$1.err" | tr -d '\r')
  expect "$1 exit code" "${PIPESTATUS[0]}" 0
  case "$line" in "frames=$2 "*) ;; *) fail "$1: export line '$line' ($(cat "$out/$1.err"))" ;; esac
}
header() {  # NAME WIDTH HEIGHT AUDIO
  printf '%s\r\n' "[project]" "version=2003200" "file=$(winpath "$out/$1.kvp2")" "display.scene=0" \
    "[scene.0]" "scene=0" "video.width=$2" "video.height=$3" "video.rate=30" "video.scale=1" \
    "audio.rate=44100" "output.audio=$4"
}

# ---- video: encoder, its options
pattern="testsrc=size=160x120:rate=30:duration=2"
while read -r name options; do
  # shellcheck disable=SC2086
  ff -f lavfi -i "$pattern" $options -an "$out/$name.avi"
  # Frame 0 to 44, then 30 to 44 again from scene frame 45.
  { header "$name" 160 120 0
    printf '%s\r\n' "[0]" "layer=0" "frame=0,44" "[0.0]" "effect.name=動画ファイル" "ファイル=$(winpath "$out/$name.avi")" \
      "[0.1]" "effect.name=映像再生" \
      "[1]" "layer=0" "frame=45,59" "[1.0]" "effect.name=動画ファイル" "ファイル=$(winpath "$out/$name.avi")" \
      "再生位置=1.000" "[1.1]" "effect.name=映像再生"; } >"$out/$name.kvp2"
done <<'EOF'
msvideo1 -c:v msvideo1 -pix_fmt rgb555le
cinepak -c:v cinepak -g 20
EOF
for name in msvideo1 cinepak; do export_project "$name" 60; done

frame_png() {  # FILE N PNG
  ff -i "$1" -vf "select=eq(n\,$2)" -vsync 0 -frames:v 1 "$3"
}
for name in msvideo1 cinepak; do
  keys=$(ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 "$out/$name.avi" |
    awk '/K/ { printf "%d ", NR - 1 }')
  echo "$name: key frames $keys"
  key=$(awk '{ for (i = 2; i <= NF; ++i) if ($i > 5 && $i < 40) { print $i; exit } }' <<<"$keys")
  [ -n "$key" ] || { fail "$name: no key frame between 5 and 40 in: $keys"; continue; }
  # Scene frame, movie frame: the first key frame, non-key frames after it, the frame before
  # the second key frame, that key frame and one after it, then the frames after the jump.
  for pair in 0,0 1,1 5,5 $((key - 1)),$((key - 1)) $key,$key $((key + 3)),$((key + 3)) 44,44 45,30 46,31 59,44; do
    scene=${pair%,*} movie=${pair#*,}
    frame_png "$out/$name-out.avi" "$scene" "$out/$name-$scene.png"
    frame_png "$out/$name.avi" "$movie" "$out/$name-ref-$movie.png"
    psnr=$(compare -metric PSNR "$out/$name-$scene.png" "$out/$name-ref-$movie.png" null: 2>&1 | cut -d' ' -f1)
    echo "$name scene frame $scene (movie frame $movie): PSNR $psnr dB"
    awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 40) }' ||
      fail "$name: scene frame $scene against ffmpeg's movie frame $movie: PSNR $psnr dB, below 40"
  done
  boxes=$(failures_in "$out/$name-out.avi.messages.txt")
  [ -z "$boxes" ] || fail "$name: the movie is reported: $boxes"
done

# ---- sound: name, encoder options ("=NAME": a copy of that file), what must come out ("tone"
# or the reason's words), and where the object starts in the file (seconds; a jump there).
# Each sound is 500 Hz for its first second and 1500 Hz after it.
tone() {  # SECONDS
  echo "aevalsrc=0.125*sin(2*PI*t*if(lt(t\,1)\,500\,1500)):s=44100:d=$1"
}
sounds=$(cat <<'EOF'
adpcm_ms|-ac 2 -c:a adpcm_ms|tone|0
adpcm_ima|-ac 2 -c:a adpcm_ima_wav|tone|0
mulaw|-ac 2 -c:a pcm_mulaw|tone|0
mp3_vbr|-ac 2 -c:a libmp3lame -b:a 128k|no fixed sample size (variable bit rate)|0
mp3_cbr|-ac 2 -c:a libmp3lame -b:a 128k|tone|0
pcm_5.1|-ac 6 -c:a pcm_s16le|the sound has 6 channels|0
ac3_5.1|-ac 6 -c:a ac3|no fixed sample size (variable bit rate)|0
yamaha|-ac 2 -c:a adpcm_yamaha|no audio codec is installed for the sound's format (tag 0x0020)|0
alaw|-ac 2 -c:a pcm_alaw|tone|0
ima_long_chunk|-|tone|0
adpcm_ms_jump|=adpcm_ms|tone|1
mp3_cbr_jump|=mp3_cbr|tone|1
ima_long_chunk_jump|=ima_long_chunk|tone|1.5
EOF
)
while IFS='|' read -r name options _; do
  case "$options" in -|=*) continue ;; esac
  # shellcheck disable=SC2086
  ff -f lavfi -i "$(tone 2)" $options "$out/$name.avi"
done <<<"$sounds"
# Constant-rate MP3 as other writers store it: a sample size of one byte, the byte rate as the
# stream's rate and the format's block size 1 (ffmpeg writes one frame per chunk, size 0).
python3 - "$out/mp3_cbr.avi" <<'PY'
import struct, sys
path = sys.argv[1]
d = bytearray(open(path, "rb").read())
strh = d.find(b"strh") + 8
strf = d.find(b"strf") + 8
movi = d.find(b"movi")
idx1 = d.rfind(b"idx1")
count = struct.unpack_from("<I", d, idx1 + 4)[0] // 16
total = sum(struct.unpack_from("<I", d, idx1 + 8 + 16 * k + 12)[0] for k in range(count))
rate = struct.unpack_from("<I", d, strf + 8)[0]  # nAvgBytesPerSec
struct.pack_into("<II", d, strh + 20, 1, rate)  # scale, rate
struct.pack_into("<I", d, strh + 32, total)  # length in bytes
struct.pack_into("<I", d, strh + 44, 1)  # sample size
struct.pack_into("<H", d, strf + 12, 1)  # nBlockAlign
open(path, "wb").write(bytes(d))
PY
# IMA ADPCM whose whole sound is one chunk of three seconds (longer than two seconds of the
# compressed rate): written from ffmpeg's format block and data.
ff -f lavfi -i "$(tone 3)" -ac 2 -c:a adpcm_ima_wav "$out/ima3.wav"
python3 - "$out/ima3.wav" "$out/ima_long_chunk.avi" <<'PY'
import struct, sys
wav = open(sys.argv[1], "rb").read()
def chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\0" if len(body) & 1 else b"")
def listing(kind, body):
    return chunk(b"LIST", kind + body)
fmt = wav[wav.find(b"fmt ") + 8:][:struct.unpack_from("<I", wav, wav.find(b"fmt ") + 4)[0]]
at = wav.find(b"data")
data = wav[at + 8:at + 8 + struct.unpack_from("<I", wav, at + 4)[0]]
align, avg = struct.unpack_from("<H", fmt, 12)[0], struct.unpack_from("<I", fmt, 8)[0]
data = data[:len(data) // align * align]
avih = struct.pack("<14I", 0, avg, 0, 0x10, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0)
strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"auds", b"\0\0\0\0", 0, 0, 0, 0, align, avg, 0, len(data) // align,
                   0, 0xFFFFFFFF, align, 0, 0, 0, 0)
hdrl = listing(b"hdrl", chunk(b"avih", avih) + listing(b"strl", chunk(b"strh", strh) + chunk(b"strf", fmt)))
movi = listing(b"movi", chunk(b"00wb", data))
idx1 = chunk(b"idx1", struct.pack("<4sIII", b"00wb", 0x10, 4, len(data)))
body = b"AVI " + hdrl + movi + idx1
open(sys.argv[2], "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
while IFS='|' read -r name options _; do
  case "$options" in =*) cp "$out/${options#=}.avi" "$out/$name.avi" ;; esac
done <<<"$sounds"
{ header sounds 32 16 1
  n=0
  while IFS='|' read -r name _ _ position; do
    printf '%s\r\n' "[$n]" "layer=$n" "frame=$((n * 60)),$((n * 60 + 59))" "[$n.0]" "effect.name=音声ファイル" \
      "ファイル=$(winpath "$out/$name.avi")" "再生位置=$position" "[$n.1]" "effect.name=音声再生"
    n=$((n + 1))
  done <<<"$sounds"; } >"$out/sounds.kvp2"
export_project sounds $((60 * $(wc -l <<<"$sounds")))
ff -i "$out/sounds-out.avi" -vn -c:a pcm_s16le "$out/sounds.wav"
stat() {  # FILE START FIELD: a field of sox stat over 0.6 seconds of the left channel
  sox "$1" -n trim "$2" 0.6 remix 1 stat 2>&1 | awk -v f="$3" 'index($0, f) == 1 { print $NF }'
}
boxes=$(failures_in "$out/sounds-out.avi.messages.txt")
n=0
while IFS='|' read -r name _ result position; do
  if [ "$result" = tone ]; then
    ff -i "$out/$name.avi" -c:a pcm_s16le "$out/$name.ref.wav"
    # Inside the object's first second and, without a jump, its second one: what ffmpeg decodes
    # at the same place of the file.
    for at in 0.15 1.2; do
      [ "$position" != 0 ] && [ "$at" = 1.2 ] && continue
      from=$(awk -v p="$position" -v a="$at" 'BEGIN { print p + a }')
      rms=$(stat "$out/$name.ref.wav" "$from" 'RMS     amplitude')
      hz=$(stat "$out/$name.ref.wav" "$from" 'Rough   frequency')
      where=$(awk -v n="$n" -v a="$at" 'BEGIN { print n * 2 + a }')
      expect_near "$name level at $from s" "$(stat "$out/sounds.wav" "$where" 'RMS     amplitude')" "$rms" 0.005
      expect_near "$name tone at $from s" "$(stat "$out/sounds.wav" "$where" 'Rough   frequency')" "$hz" 30
    done
    grep -qF "$name.avi" <<<"$boxes" && fail "$name: reported in: $boxes"
  else
    expect_near "$name silence" "$(stat "$out/sounds.wav" "$((n * 2)).2" 'Maximum amplitude')" 0 0.001
    grep -F "$name.avi" <<<"$boxes" | grep -qF "$result" ||
      fail "$name: the message does not say '$result': $boxes"
    grep -F "$name.avi" <<<"$boxes" | grep -qF "holds no such media" &&
      fail "$name: the message says the file holds no such media: $boxes"
  fi
  n=$((n + 1))
done <<<"$sounds"

[ "$failures" -eq 0 ] && echo "export_real_codecs: all checks passed"
exit $((failures > 0))
