#!/usr/bin/env bash
# AVI files written by ffmpeg with the codecs the platform decodes, exported by kelvra2-export
# and compared with ffmpeg's own decoding of the same files.
# Video (a 160x120 test pattern, 60 frames): the scene plays the movie from frame 0 to 44, then
# from frame 30 on (a backward jump onto a frame that is not a key frame); key frames, frames
# after them and the frames after the jump are compared by PSNR. Video 1 also fades in from black
# and from grey (first key frames that do not tell red from blue) and comes 101 pixels wide.
# Raw 8-bit palette and 16-bit video are refused, each box headed by its reason.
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
# NAME FRAMES [EXPORT_EXE]: exports NAME.kvp2 to NAME-out.avi, which must hold FRAMES frames;
# the export's line goes to NAME.line.
export_project() {
  local line
  line=$(timeout 180 "$source_dir/cmake/wine-run.sh" "$build_dir" "${3:-$build_dir/bin/kelvra2-export.exe}" \
    "$out/$1.kvp2" "$out/$1-out.avi" 2>"$out/$1.err" | tr -d '\r')
  expect "$1 exit code" "${PIPESTATUS[0]}" 0
  echo "$line" >"$out/$1.line"
  case "$line" in "frames=$2 "*) ;; *) fail "$1: export line '$line' ($(cat "$out/$1.err"))" ;; esac
}
# The first line of the reason in the box that names FILE ("...\nPATH\n\nREASON"): reason_of FILE MESSAGES
reason_of() {
  awk -v f="$1" '{ i = index($0, f "\\n\\n"); if (!i) next; r = substr($0, i + length(f) + 4)
    j = index(r, "\\n"); print j ? substr(r, 1, j - 1) : r; exit }' "$2" 2>/dev/null
}
header() {  # NAME WIDTH HEIGHT AUDIO
  printf '%s\r\n' "[project]" "version=2003200" "file=$(winpath "$out/$1.kvp2")" "display.scene=0" \
    "[scene.0]" "scene=0" "video.width=$2" "video.height=$3" "video.rate=30" "video.scale=1" \
    "audio.rate=44100" "output.audio=$4"
}

# ---- video: name, size, encoder options. msvideo1_odd is written 100 pixels wide (the encoder's
# blocks are 4 pixels) and then made 101 wide in its header: its rows of 303 bytes are 304 in a
# 24-bit picture (202, 204 in its 16-bit one); its first 100 columns are compared with ffmpeg's
# decoding of the 100-wide file.
video1="-c:v msvideo1 -pix_fmt rgb555le"
videos=$(cat <<EOF
msvideo1 160x120 $video1
msvideo1_dark 160x120 -vf fade=t=in:s=0:n=20 $video1
msvideo1_grey 160x120 -vf fade=t=in:s=0:n=20:c=gray $video1
msvideo1_odd 100x120 $video1
cinepak 160x120 -c:v cinepak -g 20
EOF
)
while read -r name size options; do
  # shellcheck disable=SC2086
  ff -f lavfi -i "testsrc=size=$size:rate=30:duration=2" $options -an "$out/$name.avi"
  width=${size%x*}
  if [ "$name" = msvideo1_odd ]; then
    cp "$out/$name.avi" "$out/$name.ref.avi"
    width=101
    python3 - "$out/$name.avi" $width <<'PY'
import struct, sys
path, width = sys.argv[1], int(sys.argv[2])
d = bytearray(open(path, "rb").read())
struct.pack_into("<I", d, d.find(b"avih") + 8 + 32, width)  # dwWidth
struct.pack_into("<h", d, d.find(b"strh") + 8 + 52, width)  # rcFrame.right
struct.pack_into("<i", d, d.find(b"strf") + 8 + 4, width)  # biWidth
open(path, "wb").write(bytes(d))
PY
  fi
  # Frame 0 to 44, then 30 to 44 again from scene frame 45.
  { header "$name" "$width" "${size#*x}" 0
    printf '%s\r\n' "[0]" "layer=0" "frame=0,44" "[0.0]" "effect.name=動画ファイル" "ファイル=$(winpath "$out/$name.avi")" \
      "[0.1]" "effect.name=映像再生" \
      "[1]" "layer=0" "frame=45,59" "[1.0]" "effect.name=動画ファイル" "ファイル=$(winpath "$out/$name.avi")" \
      "再生位置=1.000" "[1.1]" "effect.name=映像再生"; } >"$out/$name.kvp2"
done <<<"$videos"
while read -r name _; do export_project "$name" 60 </dev/null; done <<<"$videos"

# Frames N... of FILE through the filters after select into PREFIX-N.png, one decoding for all:
# frame_pngs FILE PREFIX FILTERS N...
frame_pngs() {
  local file=$1 prefix=$2 filters=$3 select="" frames n k=1
  shift 3
  frames=$(printf '%s\n' "$@" | sort -nu)
  for n in $frames; do select+="${select:++}eq(n\,$n)"; done
  ff -i "$file" -vf "select=$select,$filters" -vsync 0 "$prefix-%d.tmp.png"
  for n in $frames; do mv "$prefix-$k.tmp.png" "$prefix-$n.png"; k=$((k + 1)); done
}
while read -r name _; do
  reference=$out/$name.avi
  [ -f "$out/$name.ref.avi" ] && reference=$out/$name.ref.avi
  keys=$(ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 "$reference" |
    awk '/K/ { printf "%d ", NR - 1 }')
  echo "$name: key frames $keys"
  key=$(awk '{ for (i = 2; i <= NF; ++i) if ($i > 5 && $i < 40) { print $i; exit } }' <<<"$keys")
  [ -n "$key" ] || { fail "$name: no key frame between 5 and 40 in: $keys"; continue; }
  # Scene frame, movie frame: the first key frame, non-key frames after it, the frame before
  # the second key frame, that key frame and one after it, then the frames after the jump.
  pairs="0,0 1,1 5,5 $((key - 1)),$((key - 1)) $key,$key $((key + 3)),$((key + 3)) 44,44 45,30 46,31 59,44"
  # The export's frames cut to the columns the reference has (all but the odd movie's last).
  size=$(ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0:s=x "$reference")
  # shellcheck disable=SC2046
  frame_pngs "$out/$name-out.avi" "$out/$name" "crop=${size/x/:}:0:0" $(for pair in $pairs; do echo "${pair%,*}"; done)
  # shellcheck disable=SC2046
  frame_pngs "$reference" "$out/$name-ref" null $(for pair in $pairs; do echo "${pair#*,}"; done)
  for pair in $pairs; do
    scene=${pair%,*} movie=${pair#*,}
    psnr=$(compare -metric PSNR "$out/$name-$scene.png" "$out/$name-ref-$movie.png" null: 2>&1 | cut -d' ' -f1)
    echo "$name scene frame $scene (movie frame $movie): PSNR $psnr dB"
    awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 40) }' ||
      fail "$name: scene frame $scene against ffmpeg's movie frame $movie: PSNR $psnr dB, below 40"
  done
  boxes=$(failures_in "$out/$name-out.avi.messages.txt")
  [ -z "$boxes" ] || fail "$name: the movie is reported: $boxes"
done <<<"$videos"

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
# Video without a pixel format the reader takes, as video objects in the same export: name,
# encoder options, the reason that heads the box.
refused_videos=$(cat <<'EOF'
raw_pal8|-c:v rawvideo -pix_fmt pal8|8-bit palette video is not read
raw_rgb555|-c:v rawvideo -pix_fmt rgb555le|16-bit uncompressed video is not read
EOF
)
while IFS='|' read -r name options _; do
  # shellcheck disable=SC2086
  ff -f lavfi -i testsrc=size=32x16:rate=30:duration=1 $options "$out/$name.avi"
done <<<"$refused_videos"
{ header sounds 32 16 1
  n=0
  while IFS='|' read -r name _ _ position; do
    printf '%s\r\n' "[$n]" "layer=$n" "frame=$((n * 60)),$((n * 60 + 59))" "[$n.0]" "effect.name=音声ファイル" \
      "ファイル=$(winpath "$out/$name.avi")" "再生位置=$position" "[$n.1]" "effect.name=音声再生"
    n=$((n + 1))
  done <<<"$sounds"
  while IFS='|' read -r name _; do
    printf '%s\r\n' "[$n]" "layer=$n" "frame=0,29" "[$n.0]" "effect.name=動画ファイル" \
      "ファイル=$(winpath "$out/$name.avi")" "[$n.1]" "effect.name=映像再生"
    n=$((n + 1))
  done <<<"$refused_videos"; } >"$out/sounds.kvp2"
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
    reason=$(reason_of "$name.avi" "$out/sounds-out.avi.messages.txt")
    grep -qF "$result" <<<"$reason" || fail "$name: the box's reason '$reason' does not say '$result': $boxes"
    grep -F "$name.avi" <<<"$boxes" | grep -qF "holds no such media" &&
      fail "$name: the message says the file holds no such media: $boxes"
  fi
  n=$((n + 1))
done <<<"$sounds"
while IFS='|' read -r name _ result; do
  reason=$(reason_of "$name.avi" "$out/sounds-out.avi.messages.txt")
  grep -qF "$result" <<<"$reason" || fail "$name: the box's reason '$reason' does not say '$result': $boxes"
done <<<"$refused_videos"

# ---- models and the VRAM cache, in an installation of its own (links to the build's programs)
# with a budget of 1 MB ("VramCacheSize"). A square of four meshes sharing one 256x256 texture
# (512 KiB on the GPU), drawn by two objects in each of six frames; in frames 3 to 5 a 400x400
# picture through a filter (its copy, 1.25 MiB, is counted) puts frames 4 and 5 past the budget,
# where nothing is stored. The meshes' and objects' uses of the shared texture count nothing: it
# is made into a GPU buffer in frame 0, again in frame 3 (the picture, too large to keep, pushed
# it out of the store on its way through) and once for each object in frames 4 and 5; the
# picture once in each of frames 3 to 5: 9 in all. A square whose material library is named by
# its full path is red.
small=$out/small_budget
mkdir -p "$small/data"
for f in "$build_dir"/bin/*; do
  [ "$(basename "$f")" = data ] || ln -s "$f" "$small/"
done
printf '%s\r\n' "[Cache]" "VramCacheSize=1" >"$small/data/kelvra2.ini"
convert -size 256x256 xc:'rgb(0,200,0)' "$out/shared.png"
convert -size 400x400 xc:'rgb(0,0,200)' "$out/picture.png"
printf 'newmtl tex\nKd 1 1 1\nmap_Kd shared.png\n' >"$out/shared.mtl"
{ printf 'mtllib shared.mtl\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n'
  for corner in "-0.1 -0.1" "0 -0.1" "-0.1 0" "0 0"; do
    read -r x y <<<"$corner"
    printf 'v %s %s 0\n' "$x" "$y" "$(awk -v x="$x" 'BEGIN { print x + 0.1 }')" "$y" \
      "$(awk -v x="$x" 'BEGIN { print x + 0.1 }')" "$(awk -v y="$y" 'BEGIN { print y + 0.1 }')" \
      "$x" "$(awk -v y="$y" 'BEGIN { print y + 0.1 }')"
    printf 'g part\nusemtl tex\nf -4/1/1 -3/2/1 -2/3/1 -1/4/1\n'
  done; } >"$out/shared.obj"
printf 'newmtl red\nKd 1 0 0\n' >"$out/full_path.mtl"
printf 'mtllib %s\nv 0.18 -0.05 0\nv 0.28 -0.05 0\nv 0.28 0.05 0\nv 0.18 0.05 0\nusemtl red\nf 1 2 3 4\n' \
  "$(winpath "$out/full_path.mtl")" >"$out/full_path.obj"
model() {  # INDEX LAYER OBJ
  printf '%s\r\n' "[$1]" "layer=$2" "frame=0,5" "[$1.0]" "effect.name=モデルファイル" "ファイル=$(winpath "$out/$3")" \
    "[$1.1]" "effect.name=標準描画"
}
{ header models 64 48 0
  printf '%s\r\n' "[0]" "layer=0" "frame=3,5" "[0.0]" "effect.name=画像ファイル" "ファイル=$(winpath "$out/picture.png")" \
    "[0.1]" "effect.name=色調補正" "[0.2]" "effect.name=標準描画"
  model 1 1 shared.obj; model 2 2 shared.obj; model 3 3 full_path.obj; } >"$out/models.kvp2"
export_project models 6 "$small/kelvra2-export.exe"
uploads=$(sed -n 's/.* image_uploads=\([0-9]*\).*/\1/p' "$out/models.line")
expect "models: images made into GPU buffers" "$uploads" 9
pixel() {  # FRAME X Y: r,g,b of the models' export there
  ff -i "$out/models-out.avi" -vf "select=eq(n\,$1)" -vsync 0 -frames:v 1 "$out/models-$1.png"
  convert "$out/models-$1.png" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}
# Each quarter of the square (x 22 to 41, y 14 to 33) shows the texture's green, before and in
# the frames past the budget; the full-path model's red at x 50 to 59, y 19 to 28.
expect_rgb() {  # NAME R,G,B WANTED: within 3 in each channel
  awk -v a="$2" -v b="$3" 'BEGIN { n = split(a, x, ","); split(b, y, ",")
    for (i = 1; i <= 3; ++i) if (n != 3 || x[i] - y[i] > 3 || y[i] - x[i] > 3) exit 1 }' ||
    fail "$1: expected $3, got '$2'"
}
for frame in 0 5; do
  for at in "26 18" "37 18" "26 29" "37 29"; do
    # shellcheck disable=SC2086
    expect_rgb "models: frame $frame at $at" "$(pixel $frame $at)" "0,200,0"
  done
  expect_rgb "models: the full-path library's colour at frame $frame" "$(pixel $frame 55 24)" "255,0,0"
done
boxes=$(cat "$out/models-out.avi.messages.txt" 2>/dev/null)
grep -qF ".obj" <<<"$boxes" && fail "models: a model is reported: $boxes"

[ "$failures" -eq 0 ] && echo "export_real_codecs: all checks passed"
exit $((failures > 0))
