#!/usr/bin/env bash
# kelvra2-export given what users and files can give: broken scene values, layers beyond the
# model, images, models and sounds that cannot load, files that are no project, output paths that
# cannot be written, a filter script that fails, one that never ends and one that does not compile,
# SVG figures and texts of hostile size that draw in bounded time, paths of any length and depth,
# scripts that poison what the program reads back of them. Each ends with a clear message
# and the right exit code, never a crash, a hang or a success line; a script that fails or does
# not compile costs its object alone and is named, the endless one is stopped at the time limit
# and fails the export.
# export_bad_input.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/script_checks.sh" export_bad_input_out
# Projects name their files in "C:\kelvra2-bad": opened from this folder, the program moves the
# paths here (and records the question it asked in the messages file).
winpath() { echo "C:\\kelvra2-bad\\$1"; }
unset KELVRA2_UNATTENDED  # each run records its boxes beside its output

# start NAME PROJECT OUTPUT [PROGRAM] runs an export (of the build's program by default) in the background; result NAME then sets rc, line
# (standard output) and err (standard error, UTF-8); NAME.seconds holds how long it ran. The runs
# are independent: they overlap.
start() {
  wait_for_slot
  (begun=$SECONDS
    timeout 120 "$source_dir/cmake/wine-run.sh" "$build_dir" "${4:-$build_dir/bin/kelvra2-export.exe}" "$2" "$3" \
      >"$out/$1.out" 2>"$out/$1.err"
    echo $? >"$out/$1.rc"; echo $((SECONDS - begun)) >"$out/$1.seconds") &
}
result() {
  rc=$(cat "$out/$1.rc")
  line=$(tr -d '\r' <"$out/$1.out")
  err=$(tr -d '\r' <"$out/$1.err")
}

# A 64x36 scene of 10 frames: scene keys, then object sections.
write_project() {
  local file=$1 keys=$2
  shift 2
  printf '%s\r\n' "[project]" "version=2003200" "file=$(winpath "$(basename "$file")")" "display.scene=0" \
    "[scene.0]" "scene=0" "video.width=64" \
    "video.height=36" $keys "audio.rate=44100" "output.audio=${audio:-0}" "$@" >"$file"
}
image_object() {  # index layer path [filter effect]
  printf '%s\n' "[$1]" "layer=$2" "frame=0,9" "[$1.0]" "effect.name=画像ファイル" "ファイル=$3"
  if [ -n "${4:-}" ]; then
    printf '%s\n' "[$1.1]" "effect.name=$4" "[$1.2]" "effect.name=標準描画"
  else
    printf '%s\n' "[$1.1]" "effect.name=標準描画"
  fi
}

convert -size 64x36 xc:'rgb(200,40,10)' -depth 8 PNG24:"$out/good.png"
# Images that cannot load: a BMP claiming 100000x100000, a PNG and a JPEG claiming 20000x20000, a truncated
# PNG, an empty file, a text file named .png and a folder named .png.
printf 'BM\x36\x10\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\xa0\x86\x01\x00\xa0\x86\x01\x00\x01\x00\x18\x00' \
  >"$out/huge.bmp"
head -c 4096 /dev/zero >>"$out/huge.bmp"
printf '\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x4e\x20\x00\x00\x4e\x20\x08\x02\x00\x00\x00\x6c\x12\xd1\x6e\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x60\xa0\x00\x00\x00\x00\x3d\x00\x01\x2c\xbd\xed\x98\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82' \
  >"$out/huge.png"
convert -size 8x8 xc:red "$out/huge.jpg"  # its frame header then claims 20000x20000
sof=$(LC_ALL=C grep -obUaP '\xff\xc0' "$out/huge.jpg" | head -1 | cut -d: -f1)
printf '\x4e\x20\x4e\x20' | dd of="$out/huge.jpg" bs=1 seek=$((sof + 5)) conv=notrunc status=none
head -c 200 "$out/good.png" >"$out/truncated.png"
: >"$out/empty.png"
echo "not an image" >"$out/text.png"
mkdir -p "$out/folder.png"
bad_images="huge.bmp huge.png huge.jpg truncated.png empty.png text.png folder.png"
# A model whose face names a vertex far past the four it has.
printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 99999\n' >"$out/bad.obj"
# A sound whose format has no block size, a movie whose header is cut off, an SVG that is no XML.
printf 'RIFF\x24\x01\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00\x00\x00\x10\x00data\x00\x01\x00\x00' \
  >"$out/bad.wav"
head -c 256 /dev/zero >>"$out/bad.wav"
printf 'RIFF\x00\x10\x00\x00AVI LIST\x00\x00\x01\x00hdrlavih' >"$out/bad.avi"
printf '<svg xmlns="http://www.w3.org/2000/svg"><rect width="4" height="4"' >"$out/bad.svg"
# A movie whose video format claims 100000x100000, with a 440 Hz sound.
ffmpeg -v error -y -f lavfi -i "color=red:size=8x8:rate=30:duration=1" -f lavfi -i "sine=frequency=440:duration=1" \
  -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le -ar 44100 "$out/huge.avi"
strf=$(LC_ALL=C grep -obUaP 'strf' "$out/huge.avi" | head -1 | cut -d: -f1)
printf '\xa0\x86\x01\x00\xa0\x86\x01\x00' | dd of="$out/huge.avi" bs=1 seek=$((strf + 12)) conv=notrunc status=none
# A movie file that holds sound alone, read by a sound object.
ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -c:a pcm_s16le "$out/soundonly.avi"

# Broken sounds, one per way a header can lie, made here: each is refused with a message naming
# it or read as far as it holds sound. Columns: name, expected outcome, RIFF bytes after "WAVE".
python3 - "$out" <<'PY'
import struct, sys
out = sys.argv[1]
def fmt(tag=1, channels=2, rate=44100, align=4, bits=16, avg=None, extra=b""):
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * align if avg is None else avg, align, bits) + extra
    return b"fmt " + struct.pack("<I", len(body)) + body
def data(size, held=None):
    return b"data" + struct.pack("<I", size) + bytes((size if held is None else held))
def extensible(guid):
    return struct.pack("<HHI", 22, 16, 3) + guid
pcm_guid = bytes([1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71])
cases = {
    "truncated_data": fmt() + data(176400, 4000),          # the chunk claims a second, the file holds less
    "data_past_file": fmt() + data(0xFFFFFFF0, 4000),      # a size beyond every file
    "odd_block_align": fmt(align=65535, avg=65535 * 44100) + data(8000),  # plain samples with a lying block size
    "short_fmt": b"fmt " + struct.pack("<I", 8) + struct.pack("<HHI", 1, 2, 44100) + data(4000),
    "zero_channels": fmt(channels=0, align=0) + data(4000),
    "zero_rate": fmt(rate=0) + data(4000),
    "huge_rate": fmt(rate=2000000000, avg=0) + data(4000),
    "many_channels": fmt(channels=65535, align=0xFFFE, avg=0) + data(4000),
    "bad_subformat": fmt(tag=0xFFFE, extra=extensible(bytes(16))) + data(4000),
    "cut_extensible": fmt(tag=0xFFFE, extra=struct.pack("<H", 22)) + data(4000),
    "pcm_extensible": fmt(tag=0xFFFE, extra=extensible(pcm_guid)) + data(4000),
}
for name, body in cases.items():
    with open(f"{out}/{name}.wav", "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body)
PY
readable_wavs="truncated_data data_past_file odd_block_align pcm_extensible"
refused_wavs="short_fmt zero_channels zero_rate huge_rate many_channels bad_subformat cut_extensible"

# The projects and output paths of the runs.
objects=$(image_object 0 0 "$(winpath good.png)"
  printf '%s\n' "[1]" "layer=2000000000" "frame=0,9" "[1.0]" "effect.name=画像ファイル" "[1.1]" "effect.name=標準描画"
  n=2
  for image in $bad_images; do image_object $n $n "$(winpath "$image")"; n=$((n + 1)); done
  printf '%s\n' "[$n]" "layer=$n" "frame=0,9" "[$n.0]" "effect.name=モデルファイル" "ファイル=$(winpath bad.obj)" \
    "[$n.1]" "effect.name=標準描画")
write_project "$out/values.kvp2" "video.rate=0 video.scale=-1" $objects
: >"$out/空.kvp2"
head -c 65536 /dev/urandom >"$out/garbage.kvp2"
printf '\xff\xfe[\x00p\x00r\x00o\x00j\x00e\x00c\x00t\x00]\x00\r\x00\n\x00' >"$out/utf16.kvp2"
write_project "$out/ok.kvp2" "video.rate=30 video.scale=1" $(image_object 0 0 "$(winpath good.png)")
mkdir -p "$out/a_folder.avi"
# A filter whose script fails on every frame: the object cannot render.
write_project "$out/filter.kvp2" "video.rate=30 video.scale=1" \
  $(printf '%s\n' "[0]" "layer=0" "frame=0,9" "[0.0]" "effect.name=画像ファイル" "ファイル=$(winpath good.png)" \
    "[0.1]" "effect.name=標準描画" "[0.2]" "effect.name=スクリプト制御" "スクリプト=error(\"broken\")")

# A filter script that never ends, on the first of ten frames (its spaces kept from word splitting).
write_project "$out/loop.kvp2" "video.rate=30 video.scale=1" $(image_object 1 1 "$(winpath good.png)")
printf '%s\r\n' "[0]" "layer=0" "frame=0,0" "[0.0]" "effect.name=画像ファイル" "ファイル=$(winpath good.png)" \
  "[0.1]" "effect.name=標準描画" "[0.2]" "effect.name=スクリプト制御" "スクリプト=while true do end" >>"$out/loop.kvp2"

# The sound, movie and SVG above, each in an object of its own, with sound written.
audio=1 write_project "$out/media.kvp2" "video.rate=30 video.scale=1" \
  $(image_object 0 0 "$(winpath good.png)"
    printf '%s\n' "[1]" "layer=1" "frame=0,9" "[1.0]" "effect.name=音声ファイル" "ファイル=$(winpath bad.wav)" \
      "[1.1]" "effect.name=音声再生" \
      "[2]" "layer=2" "frame=0,9" "[2.0]" "effect.name=動画ファイル" "ファイル=$(winpath bad.avi)" \
      "[2.1]" "effect.name=映像再生" \
      "[3]" "layer=3" "frame=0,9" "[3.0]" "effect.name=図形" "図形の種類=$(winpath bad.svg)" \
      "[3.1]" "effect.name=標準描画" \
      "[4]" "layer=4" "frame=0,9" "[4.0]" "effect.name=動画ファイル" "ファイル=$(winpath huge.avi)" \
      "[4.1]" "effect.name=映像再生" \
      "[5]" "layer=5" "frame=0,9" "[5.0]" "effect.name=音声ファイル" "ファイル=$(winpath missing.wav)" \
      "[5.1]" "effect.name=音声再生" \
      "[6]" "layer=6" "frame=0,9" "[6.0]" "effect.name=音声ファイル" "ファイル=$(winpath huge.avi)" \
      "[6.1]" "effect.name=音声再生" \
      "[7]" "layer=7" "frame=0,9" "[7.0]" "effect.name=音声ファイル" "ファイル=$(winpath soundonly.avi)" \
      "[7.1]" "effect.name=音声再生")

# Every broken sound in an object of its own, with sound written.
audio=1 write_project "$out/wavs.kvp2" "video.rate=30 video.scale=1" \
  $(image_object 0 0 "$(winpath good.png)"
    n=1
    for wav in $readable_wavs $refused_wavs; do
      printf '%s\n' "[$n]" "layer=$n" "frame=0,9" "[$n.0]" "effect.name=音声ファイル" "ファイル=$(winpath $wav.wav)" \
        "[$n.1]" "effect.name=音声再生"
      n=$((n + 1))
    done)

# A filter script that does not compile (its spaces kept from word splitting).
write_project "$out/syntax.kvp2" "video.rate=30 video.scale=1" $(image_object 1 1 "$(winpath good.png)")
printf '%s\r\n' "[0]" "layer=0" "frame=0,9" "[0.0]" "effect.name=画像ファイル" "ファイル=$(winpath good.png)" \
  "[0.1]" "effect.name=標準描画" "[0.2]" "effect.name=スクリプト制御" "スクリプト=obj.ox = = 1" >>"$out/syntax.kvp2"

# The images above in a folder whose path is at least 150 characters long, several folders deep,
# with a project naming them: the load report then holds more than its box.
deep=$out/deep
for level in 1 2 3; do deep=$deep/nested_media_folder; done
while [ ${#deep} -lt 150 ]; do deep=$deep/nested_media_folder; done
deep_named=export_bad_input_out$(tr / '\\' <<<"${deep#"$out"}")
mkdir -p "$deep/folder.png"
deep_images="huge.bmp huge.png huge.jpg empty.png text.png folder.png"
for image in $deep_images good.png; do [ -f "$out/$image" ] && cp "$out/$image" "$deep/"; done
write_project "$deep/deep.kvp2" "video.rate=30 video.scale=1" $(image_object 0 0 "$(winpath good.png)"
  n=1
  for image in $deep_images; do image_object $n $n "$(winpath "$image")"; n=$((n + 1)); done)

start deep "$deep/deep.kvp2" "$deep/deep.avi"
# The good project behind a UTF-8 byte-order mark, as some editors save it.
{ printf '\xef\xbb\xbf'; cat "$out/ok.kvp2"; } >"$out/bom.kvp2"

# Text: a script block of 12 KB that writes a square, and one of 10,000 characters never closed
# (kept as text, at size 1 to fit), for one frame: glyphs that small are drawn one by one, which
# takes seconds a frame for such a text.
text_object() {  # index layer frames text [key=value...]
  local index=$1 layer=$2 frames=$3 text=$4
  shift 4
  printf '%s\n' "[$index]" "layer=$layer" "frame=$frames" "[$index.0]" "effect.name=テキスト" "テキスト=$text" "$@" \
    "[$index.1]" "effect.name=標準描画"
}
write_project "$out/script_block.kvp2" "video.rate=30 video.scale=1" \
  $(text_object 0 0 0,0 "<?$(printf 'x=1;%.0s' $(seq 3000))mes('■')?>" "文字揃え=中央揃え[中]"
    text_object 1 1 0,0 "<?$(printf 'y%.0s' $(seq 10000))" "サイズ=1")
# A size below the text size's range (1 to 1000) and a size tag past the tag's: each is taken as
# the nearest size it can mean, and the square, centred, shows.
write_project "$out/size_-1.kvp2" "video.rate=30 video.scale=1" $(text_object 0 0 0,9 "■" "サイズ=-1" "文字揃え=中央揃え[中]")
write_project "$out/size_tag.kvp2" "video.rate=30 video.scale=1" $(text_object 0 0 0,9 "<s100000>■" "文字揃え=中央揃え[中]")
for size in 1e9 2147483647; do
  write_project "$out/size_$size.kvp2" "video.rate=30 video.scale=1" $(text_object 0 0 0,9 "■" "サイズ=$size" "文字揃え=中央揃え[中]")
done
text_sizes="-1 tag 1e9 2147483647"

# Hostile SVG figures and tiny text, drawn in bounded time: a path of 10,000 arcs, one of 200,000
# points whose edges all cross, one of 2,000,000 commands, a circle of radius 1e38 (fills the
# frame), a clip path clipped by another (their intersection), and 10,000 characters at size 1
# on 30 frames (glyphs that small were drawn one by one, seconds a frame).
python3 - "$out" <<'SVG'
import math, sys
out = sys.argv[1]
def write(name, body):
    with open(f"{out}/{name}.svg", "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">' + body + "</svg>\n")
def ring(k, n):
    return f"{100 + 80 * math.sin(2 * math.pi * k / n):.2f},{100 - 80 * math.cos(2 * math.pi * k / n):.2f}"
write("arcs", '<path fill="white" d="M' + ring(0, 1) + "".join(
    f" A{5 + k % 7},{3 + k % 5} {k % 90} {k % 2},{k // 2 % 2} {ring(k + 1, 10000)}" for k in range(10000)) + ' Z"/>')
n = 200000  # each edge spans 0.3 of a turn and crosses most others; filled, a disc
write("crossing", '<path fill="white" d="M' + " L".join(
    f"{100 + 90 * math.cos(2 * math.pi * (k * 60001 % n) / n):.2f},{100 + 90 * math.sin(2 * math.pi * (k * 60001 % n) / n):.2f}"
    for k in range(n)) + ' Z"/>')
# Teeth finer than a pixel from y 100 to 150 (half lit), solid below.
write("commands", '<path fill="white" d="M0,100 ' + "l0.0001,50 l0.0001,-50 " * 1000000 + 'V200 H0 Z"/>')
write("circle", '<circle cx="100" cy="100" r="1e38" fill="white"/>')
write("clip_clip", '<clipPath id="a"><rect width="150" height="200"/></clipPath>'
      '<clipPath id="b" clip-path="url(#a)"><rect x="50" width="150" height="200"/></clipPath>'
      '<rect width="200" height="200" fill="white" clip-path="url(#b)"/>')
SVG
hostile_svgs="arcs crossing commands circle clip_clip"
for name in $hostile_svgs; do
  printf '%s\r\n' "[project]" "version=2003200" "file=$(winpath "svg_$name.kvp2")" "display.scene=0" "[scene.0]" "scene=0" \
    "video.width=64" "video.height=64" "video.rate=30" "video.scale=1" "audio.rate=44100" "output.audio=0" \
    "[0]" "layer=0" "frame=0,0" "[0.0]" "effect.name=図形" "図形の種類=$(winpath "$name.svg")" "サイズ=64" "色=ffffff" \
    "[0.1]" "effect.name=標準描画" >"$out/svg_$name.kvp2"
done
write_project "$out/tiny_text.kvp2" "video.rate=30 video.scale=1" \
  $(text_object 0 0 0,29 "$(printf 'y%.0s' $(seq 10000))" "サイズ=1" "文字揃え=中央揃え[中]")
# Scene objects naming scenes the project does not have.
write_project "$out/scenes.kvp2" "video.rate=30 video.scale=1" \
  $(image_object 0 0 "$(winpath good.png)"
    n=1
    for id in 99 -1 2147483647; do
      printf '%s\n' "[$n]" "layer=$n" "frame=0,9" "[$n.0]" "effect.name=シーン" "シーン=$id" "[$n.1]" "effect.name=標準描画"
      n=$((n + 1))
    done)
# The endless script exported over a valid movie: the failed export leaves it as it was.
ffmpeg -v error -y -f lavfi -i "color=blue:size=64x36:rate=30:duration=1" -c:v rawvideo -pix_fmt bgr24 "$out/loop.avi"
kept=$(md5sum <"$out/loop.avi")
# Script limits past their range, from an installation of its own: "TimeLimit" 0 is taken as
# 1 second and "MemoryLimit" 1e308 as the largest limit, and both are written back so.
inst=$out/inst
mkdir -p "$inst/data"
cp "$build_dir/bin/kelvra2-export.exe" "$build_dir"/bin/*.dll "$build_dir"/bin/*.conf "$inst/"
printf '%s\r\n' "[Script]" "TimeLimit=0" "MemoryLimit=1e308" >"$inst/data/kelvra2.ini"
# A scene of 100 million frames written into a small disk: stopped before the disk fills, and
# nothing written is left. Needs a tmpfs of its own (mounting needs root).
disk=$out/disk
mkdir -p "$disk"
disk_mounted=0
if mount -t tmpfs -o size=68m tmpfs "$disk" 2>/dev/null; then
  disk_mounted=1
  trap 'umount "$disk"' EXIT
fi
write_project "$out/long.kvp2" "video.rate=30 video.scale=1" \
  $(printf '%s\n' "[0]" "layer=0" "frame=0,99999999" "[0.0]" "effect.name=画像ファイル" "ファイル=$(winpath good.png)" \
    "[0.1]" "effect.name=標準描画")
# A picture of 8192x8192, whose writer cannot know its size before: the room a frame takes is
# missing at its first frame.
write_project "$out/huge_frame.kvp2" "video.rate=30 video.scale=1" $(image_object 0 0 "$(winpath good.png)")
sed -i 's/^video\.width=64/video.width=8192/; s/^video\.height=36/video.height=8192/' "$out/huge_frame.kvp2"

# Huge inputs, written here at little cost: a model of 1,000,000 triangles (drawn, each frame
# from the vertex buffers kept on the GPU), one past the 4,000,000-triangle limit (refused, naming
# the limit), one with faces of one and two vertices (skipped; the rest drawn), a red PNG larger
# than the whole GPU image budget (16 MB in an installation of its own, so that it decodes in a
# moment) as background and as a model texture, and a scene of 16384x16384 (past the 8192x8192
# pixels a frame may have: refused by name).
python3 - "$out" <<'PY'
import struct, sys, zlib
out = sys.argv[1]
nx, ny = 1000, 500
with open(f"{out}/faces.obj", "w") as f:
    f.write("".join(f"v {-0.25 + 0.5 * i / nx:.5f} {-0.12 + 0.24 * j / ny:.5f} 0\n"
                    for j in range(ny + 1) for i in range(nx + 1)))
    for j in range(ny):
        f.write("".join(f"f {a} {a + 1} {a + nx + 2}\nf {a} {a + nx + 2} {a + nx + 1}\n"
                        for a in range(j * (nx + 1) + 1, j * (nx + 1) + nx + 1)))
fan = "f" + " 1 2 3" * 444446 + "\n"  # 1,333,336 triangles a line
with open(f"{out}/huge.obj", "w") as f:
    f.write("v 0 0 0\nv 1 0 0\nv 0 1 0\n" + fan * 3)
with open(f"{out}/short.obj", "w") as f:
    f.write("v -0.1 -0.1 0\nv 0.1 -0.1 0\nv 0.1 0.1 0\nv -0.1 0.1 0\nf 1\nf 1 2 3\nf 1 2\nf 1 3 4\n")
with open(f"{out}/red.mtl", "w") as f:
    f.write("newmtl red\nKd 0 1 0\nmap_Kd big_red.png\n")
with open(f"{out}/textured.obj", "w") as f:
    f.write("mtllib red.mtl\nv -0.1 -0.1 0\nv 0.1 -0.1 0\nv 0.1 0.1 0\nv -0.1 0.1 0\n"
            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl red\nf 1/1 2/2 3/3 4/4\n")
side = 2048  # one bit a pixel, one palette entry
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
pixels = zlib.compress(bytes(1 + side // 8) * side, 9)
with open(f"{out}/big_red.png", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 1, 3, 0, 0, 0)) +
            chunk(b"PLTE", bytes([200, 40, 10])) + chunk(b"IDAT", pixels) + chunk(b"IEND", b""))
PY
model_object() {  # index layer path
  printf '%s\n' "[$1]" "layer=$2" "frame=0,9" "[$1.0]" "effect.name=モデルファイル" "ファイル=$3" "[$1.1]" "effect.name=標準描画"
}
write_project "$out/faces.kvp2" "video.rate=30 video.scale=1" $(model_object 0 0 "$(winpath faces.obj)" | sed 's/^frame=0,9$/frame=0,1/')
write_project "$out/models.kvp2" "video.rate=30 video.scale=1" \
  $(model_object 0 0 "$(winpath short.obj)"; model_object 1 1 "$(winpath huge.obj)")
write_project "$out/texture.kvp2" "video.rate=30 video.scale=1" \
  $(image_object 0 0 "$(winpath big_red.png)"; model_object 1 1 "$(winpath textured.obj)")
small=$out/small_budget
mkdir -p "$small/data"
cp "$build_dir/bin/kelvra2-export.exe" "$build_dir"/bin/*.dll "$build_dir"/bin/*.conf "$small/"
printf '%s\r\n' "[Cache]" "VramCacheSize=16" >"$small/data/kelvra2.ini"
write_project "$out/scene_size.kvp2" "video.rate=30 video.scale=1" $(image_object 0 0 "$(winpath good.png)")
sed -i 's/^video\.width=64/video.width=16384/; s/^video\.height=36/video.height=16384/' "$out/scene_size.kvp2"
for name in faces models scene_size; do start "$name" "$out/$name.kvp2" "$out/$name.avi"; done
start texture "$out/texture.kvp2" "$out/texture.avi" "$small/kelvra2-export.exe"

start values "$out/values.kvp2" "$out/values.avi"
start media "$out/media.kvp2" "$out/media.avi"
start loop "$out/loop.kvp2" "$out/loop.avi"
start wavs "$out/wavs.kvp2" "$out/wavs.avi"
start syntax "$out/syntax.kvp2" "$out/syntax.avi"
for name in 空 garbage utf16; do start "$name" "$out/$name.kvp2" "$out/$name.avi"; done
start missing "$out/ok.kvp2" "$out/missing/x.avi"
start folder "$out/ok.kvp2" "$out/a_folder.avi"
start filter "$out/filter.kvp2" "$out/filter.avi"
start bom "$out/bom.kvp2" "$out/bom.avi"
start script_block "$out/script_block.kvp2" "$out/script_block.avi"
for size in $text_sizes; do start "size_$size" "$out/size_$size.kvp2" "$out/size_$size.avi"; done
for name in $hostile_svgs; do start "svg_$name" "$out/svg_$name.kvp2" "$out/svg_$name.avi"; done
start tiny_text "$out/tiny_text.kvp2" "$out/tiny_text.avi"
start scenes "$out/scenes.kvp2" "$out/scenes.avi"
wait_for_slot
(timeout 120 "$source_dir/cmake/wine-run.sh" "$build_dir" "$inst/kelvra2-export.exe" "$out/loop.kvp2" "$out/limits.avi" \
  >"$out/limits.out" 2>"$out/limits.err"; echo $? >"$out/limits.rc") &
[ "$disk_mounted" = 1 ] && start disk "$out/long.kvp2" "$disk/long.avi"
[ "$disk_mounted" = 1 ] && start disk_png "$out/huge_frame.kvp2" "$disk/huge_frame.png"
wait

# 1. Scene values out of range, a layer beyond the model and images that cannot load: the
#    export runs at the default 30 fps with the good image alone, and the load and each image
#    failure are reported once, naming the value or the file.
result values
expect "values exit code" "$rc" 0
case "$line" in frames=10\ *) ;; *) fail "values: export line '$line' ($err)" ;; esac
expect "values stream" "$(ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate,width,height \
  -of csv=p=0 "$out/values.avi")" "64,36,30/1"
ffmpeg -v error -y -i "$out/values.avi" -vf "select=eq(n\,9)" -vframes 1 "$out/values_9.png"
expect "values frame 9 differs from the good image" "$(compare -metric AE -fuzz 1% "$out/values_9.png" "$out/good.png" null: 2>&1)" 0
boxes=$(cat "$out/values.avi.messages.txt" 2>/dev/null)
for named in "video.rate=0" "video.scale=-1" "[1] "; do
  grep -qF -- "$named" <<<"$boxes" || fail "values: '$named' not reported in: $boxes"
done
# Each failing file is named once by the reader's message; those whose headers cannot be read are
# in the project's load report as well: named whole there, or left to the log and counted in its
# last line ("…ほか N 件"), since the box holds 1023 characters and a deeper folder makes the
# entries longer. No entry is named in part.
failed() { grep -F "ファイルの読み込みに失敗しました" <<<"$boxes" | sed 's/$/\\n/' | grep -cF "export_bad_input_out\\$1\\n"; }
report() { grep -F "一部のオブジェクトの読み込みに失敗しました" <<<"$boxes"; }
listed() { report | grep -cF "${2:-export_bad_input_out}\\$1: "; }
report_more() { local n; n=$(report | grep -oP '…ほか \K[0-9]+(?= 件)' | head -1); echo "${n:-0}"; }
# expect_reported NAME FOLDER FILES...: each file named whole once, or counted among those left out.
expect_reported() {
  local name=$1 folder=$2 left=0 file
  shift 2
  for file in "$@"; do
    case "$(listed "$file" "$folder")" in
      1) ;;
      0) left=$((left + 1)) ;;
      *) fail "$name: $file named more than once in the load report: $(report)" ;;
    esac
  done
  [ "$left" -le "$(report_more)" ] || fail "$name: $left files neither named nor counted in the load report: $(report)"
}
for image in $bad_images; do
  expect "reports naming $image" "$(failed "$image")" 1
done
expect_reported values export_bad_input_out huge.bmp huge.png huge.jpg empty.png text.png folder.png
expect "reports naming bad.obj" "$(grep -cF "export_bad_input_out\\bad.obj" <<<"$boxes")" 1
grep -qF "invalid vertex index" <<<"$boxes" && grep -qF "99999 (line 5)" <<<"$boxes" ||
  fail "values: the bad face index is not named in: $boxes"
# The impossible sizes are refused from the headers, naming the size.
for size in 100000x100000 20000x20000; do
  grep -qF "$size (largest 16384)" <<<"$boxes" || fail "values: size $size not named in: $boxes"
done

# 1b. A sound, movies and an SVG that cannot be read: the export runs with the good image
#     alone, and each file is named once (the impossible size from the header).
result media
expect "media exit code" "$rc" 0
case "$line" in frames=10\ *) ;; *) fail "media: export line '$line' ($err)" ;; esac
boxes=$(cat "$out/media.avi.messages.txt" 2>/dev/null)
for file in bad.wav bad.avi bad.svg huge.avi; do
  expect "reports naming $file" "$(failed "$file")" 1
done
expect_reported media export_bad_input_out bad.wav bad.avi huge.avi missing.wav
[ "$(listed missing.wav)" = 0 ] || grep -qF "missing.wav: file not found." <<<"$boxes" ||
  fail "media: the missing sound is not named as missing in: $boxes"
grep -qF "100000x100000 (largest 16384)" <<<"$boxes" || fail "media: the movie's size is not named in: $boxes"
# The sound object's movie file holds sound alone: it serves the object and is not reported.
grep -qF "soundonly.avi" <<<"$boxes" && fail "media: the sound-only movie read by a sound object is reported: $boxes"
# The movie's picture is refused, its sound is not: the only sound of the export is its tone.
ffmpeg -v error -y -i "$out/media.avi" -vn -c:a pcm_s16le "$out/media-sound.wav"
peak=$(sox "$out/media-sound.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.05) }' || fail "media: the movie's sound is not in the export (peak '$peak')"

# 1c. Broken sounds: each refused one is named by the load report and once by the reader, the
#     readable ones are not named and their sound is written.
result wavs
expect "wavs exit code" "$rc" 0
case "$line" in frames=10\ *) ;; *) fail "wavs: export line '$line' ($err)" ;; esac
boxes=$(cat "$out/wavs.avi.messages.txt" 2>/dev/null)
expect_reported wavs export_bad_input_out $(printf '%s.wav ' $refused_wavs)
for wav in $refused_wavs; do
  expect "reports naming $wav.wav" "$(failed "$wav.wav")" 1
done
for wav in $readable_wavs; do
  grep -qF "export_bad_input_out\\$wav.wav" <<<"$boxes" && fail "wavs: readable $wav.wav reported in: $boxes"
done
expect "wavs sound stream" "$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_type -of csv=p=0 \
  "$out/wavs.avi")" audio

# 2. Files that hold no project: no video, exit code 2, the reason on standard error in UTF-8.
for name in 空 garbage utf16; do
  result "$name"
  expect "$name exit code" "$rc" 2
  expect "$name stdout" "$line" ""
  grep -qF "cannot open the project" <<<"$err" || fail "$name: no message in '$err'"
  [ -e "$out/$name.avi" ] && fail "$name: a video was written"
done
grep -qF "空.kvp2" "$out/空.err" || fail "the project name on standard error is not UTF-8: $(cat "$out/空.err")"

# 3. Output paths that cannot be written (a missing folder, a folder): a message and a non-zero
#    exit code, no success line.
for name in missing folder; do
  result "$name"
  [ "$rc" -ne 0 ] || fail "output $name: exit code 0"
  case "$line" in frames=*) fail "output $name: success line '$line'" ;; esac
  grep -qF "export_bad_input_out" <<<"$err" || fail "output $name: no message naming the path in '$err'"
done

# 4. A filter whose script fails on every frame costs the object that filter, not the export:
#    every frame is written and the process ends normally (every built-in effect renders now).
result filter
expect "filter exit code" "$rc" 0
case "$line" in frames=10\ *) ;; *) fail "filter: export line '$line' ($err)" ;; esac
expect "filter frames" "$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of csv=p=0 "$out/filter.avi")" 10

# 5. A script that never ends is stopped at the time limit: the frame cannot be made, so the
#    export fails with the script's message (exit code 4) and no success line.
result loop
expect "loop exit code" "$rc" 4
case "$line" in frames=*) fail "loop: success line '$line'" ;; esac
grep -qF "script exception:" <<<"$err" && grep -qF "time limit" <<<"$err" || fail "loop: no limit message in '$err'"

# 5b. A script that does not compile costs its object, not the export, like one that fails as it
#     runs: every frame is written and the message names its line.
result syntax
expect "syntax exit code" "$rc" 0
case "$line" in frames=10\ *) ;; *) fail "syntax: export line '$line' ($err)" ;; esac
grep -qF "script exception:" <<<"$err" && grep -qF "line 1:" <<<"$err" || fail "syntax: no message naming the line in '$err'"

# 9. From the deep folder: the export runs; the load report names its first entries whole and
#    counts the rest, so every image reaches the user; no path in it is cut.
result deep
expect "deep exit code" "$rc" 0
case "$line" in frames=10\ *) ;; *) fail "deep: export line '$line' ($err)" ;; esac
boxes=$(cat "$deep/deep.avi.messages.txt" 2>/dev/null)
named=0
for image in $deep_images; do named=$((named + $(listed "$image" "$deep_named"))); done
echo "deep folder (${#deep} characters): $named of 6 images named in the load report, $(report_more) counted"
[ "$named" -ge 1 ] || fail "deep: no image named in the load report: $(report)"
expect "deep images named or counted" "$((named + $(report_more)))" 6
expect "deep paths in the load report, all whole" "$(report | grep -oF "$deep_named\\" | wc -l)" "$named"
# 5c. The failed export over an existing movie leaves its bytes and no file of its own.
expect "loop.avi kept" "$(md5sum <"$out/loop.avi")" "$kept"
[ -e "$out/loop.avi.writing" ] && fail "loop: the unfinished file was left"

# 5d. Script limits past their range are taken as the nearest limit and written back so.
result limits
expect "limits exit code" "$rc" 4
grep -qF "time limit (1 s)" <<<"$err" || fail "limits: no 1 s limit message in '$err'"
expect "limits written back" "$(tr -d '\r' <"$inst/data/kelvra2.ini" | grep -E '^(TimeLimit|MemoryLimit)=' | sort | tr '\n' ' ')" \
  "MemoryLimit=1048576 TimeLimit=1 "

# 7. A project behind a byte-order mark opens; text script blocks of any length end; text sizes
#    past their range draw the square at the nearest size; objects naming missing scenes are named.
for name in bom $(printf 'size_%s ' $text_sizes) scenes script_block; do
  result "$name"
  expect "$name exit code" "$rc" 0
  frames=10; [ "$name" = script_block ] && frames=1
  case "$line" in "frames=$frames "*) ;; *) fail "$name: export line '$line' ($err)" ;; esac
done
for name in $(printf 'size_%s ' $text_sizes) script_block; do
  ffmpeg -v error -y -i "$out/$name.avi" -vframes 1 "$out/$name.png"
  lit=$(convert "$out/$name.png" -format '%[fx:maxima.intensity>0.2]' info:)
  expect "$name: the square shows" "$lit" 1
done
boxes=$(cat "$out/scenes.avi.messages.txt" 2>/dev/null)
shown=1  # the objects' layers as the timeline numbers them: from 2
for id in 99 -1 2147483647; do
  shown=$((shown + 1))
  grep -qF "scene 0, layer $shown: シーン=$id: no such scene." <<<"$boxes" ||
    fail "scenes: scene $id on layer $shown not named in: $boxes"
done

# 10. Hostile SVG figures end with their picture: the arcs as librsvg draws them; the crossing
#     edges as the disc they fill; the commands' teeth half lit over a solid band; the huge
#     circle over the whole frame; the doubly clipped square in the middle half alone. The tiny
#     text writes its 30 frames, its line of glyphs showing.
svg_share() { convert "$out/svg_$1.png" -colorspace gray -crop "$2" +repage -format '%[fx:mean]' info:; }
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(d < 0.03 && d > -0.03) }'; }
for name in $hostile_svgs; do
  result "svg_$name"
  expect "svg_$name exit code" "$rc" 0
  case "$line" in "frames=1 "*) ;; *) fail "svg_$name: export line '$line' ($err)" ;; esac
  ffmpeg -v error -y -i "$out/svg_$name.avi" -vframes 1 "$out/svg_$name.png" || fail "svg_$name: no frame"
done
rsvg_reference "$out/arcs.svg" 64 "$out/arcs-reference.png"
psnr_at_least svg_arcs "$out/svg_arcs.png" "$out/arcs-reference.png" 20
# name, crop, lit share
for entry in "crossing 64x64+0+0 0.636" "crossing 8x8+28+28 1" "crossing 6x6+0+0 0" \
  "commands 64x30+0+0 0" "commands 64x14+0+33 0.5" "commands 64x14+0+50 1" "circle 64x64+0+0 1" \
  "clip_clip 14x64+0+0 0" "clip_clip 28x64+18+0 1" "clip_clip 14x64+50+0 0"; do
  read -r name crop lit <<<"$entry"
  share=$(svg_share "$name" "$crop")
  near "$share" "$lit" || fail "svg_$name: $crop lit $share, expected $lit"
done
result tiny_text
expect "tiny_text exit code" "$rc" 0
case "$line" in "frames=30 "*) ;; *) fail "tiny_text: export line '$line' ($err)" ;; esac
ffmpeg -v error -y -i "$out/tiny_text.avi" -vframes 1 "$out/tiny_text.png"
expect "tiny_text: the line of glyphs shows" "$(convert "$out/tiny_text.png" -format '%[fx:maxima.intensity>0.1]' info:)" 1

# 8. The movie of fixed frame size that cannot fit on the disk is refused before it writes,
#    naming the size it needs and the room free; the picture whose size is not known before is
#    stopped before the disk fills, naming the disk. Neither leaves anything.
if [ "$disk_mounted" = 1 ]; then
  result disk
  expect "disk exit code" "$rc" 3
  case "$line" in frames=*) fail "disk: success line '$line'" ;; esac
  grep -qP "not enough free space on the disk: the export needs [0-9]{6,} MB, [0-9]+ MB free on .* \(64 MB kept free\)" \
    <<<"$err" || fail "disk: no message naming the size needed and the room free in '$err'"
  grep -qF "the export needs" "$disk/long.avi.messages.txt" || fail "disk: no box naming the size needed"
  result disk_png
  expect "disk_png exit code" "$rc" 4
  grep -qF "not enough free space on the disk." <<<"$err" || fail "disk_png: no message naming the disk in '$err'"
  expect "disk left empty" "$(ls -A "$disk" | grep -v '\.messages\.txt$')" ""
else
  echo "SKIP disk: no tmpfs could be mounted here"
fi

# 11. Huge inputs end in bounded time: the model of 1,000,000 triangles is drawn on each frame
#     from its kept vertex buffers; the PNG over the budget shows as background and as texture
#     (not the material's green); faces of one or two vertices are skipped and the rest
#     drawn; the model past the limit and the huge scene are named.
for name in faces models texture scene_size; do
  result "$name"
  expect "$name exit code" "$rc" 0
  frames=10; [ "$name" = faces ] && frames=2
  case "$line" in "frames=$frames "*) ;; *) fail "$name: export line '$line' ($err)" ;; esac
done
echo "huge inputs: faces $(cat "$out/faces.seconds") s, texture $(cat "$out/texture.seconds") s"
# Drawn from copies made each frame, two frames of the model took more than 90 s.
[ "$(cat "$out/faces.seconds")" -le 90 ] || fail "faces: 2 frames of 1,000,000 triangles took $(cat "$out/faces.seconds") s"
pixel() {  # NAME FRAME X Y: the pixel's colour as r,g,b
  ffmpeg -v error -y -i "$out/$1.avi" -vf "select=eq(n\,$2)" -vframes 1 "$out/$1_$2.png"
  convert "$out/$1_$2.png" -format "%[fx:int(255*p{$3,$4}.r)],%[fx:int(255*p{$3,$4}.g)],%[fx:int(255*p{$3,$4}.b)]" info:
}
centre_lit() { convert "$out/$1_$2.png" -crop 8x8+28+14 -format '%[fx:minima.intensity>0.1]' info:; }
pixel faces 1 32 18 >/dev/null
expect "faces: the model shows at frame 1" "$(centre_lit faces 1)" 1
expect "faces: the corner stays black" "$(pixel faces 1 1 1)" "0,0,0"
pixel models 5 32 18 >/dev/null
expect "models: the square of the skipped faces shows" "$(centre_lit models 5)" 1
boxes=$(cat "$out/models.avi.messages.txt" 2>/dev/null)
grep -qF "export_bad_input_out\huge.obj" <<<"$boxes" && grep -qF "too many triangles" <<<"$boxes" &&
  grep -qF "(largest 4000000)" <<<"$boxes" || fail "models: the model past the limit is not named in: $boxes"
for frame in 0 9; do
  for at in "1 1" "32 18"; do
    # Red from the PNG: the background at the corner, the model's texture at the centre.
    rgb=$(pixel texture $frame $at)
    IFS=, read -r r g b <<<"$rgb"
    [ "$r" -ge 180 ] && [ "$g" -le 60 ] || fail "texture: frame $frame at $at is $rgb, not the PNG's red"
  done
done
expect "scene_size stream" "$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 \
  "$out/scene_size.avi")" "1920,1080"
grep -qF "video.width/video.height=16384x16384 (largest 67108864 pixels)" "$out/scene_size.avi.messages.txt" ||
  fail "scene_size: the size is not named in: $(cat "$out/scene_size.avi.messages.txt" 2>/dev/null)"

# 12. Outputs that would destroy what the export reads or what the user protected: the
#     project itself, each kind of file its objects and filters read (in another scene too, and
#     the library and texture a model reads), each named in another form than the project's, and
#     a read-only file. Each is refused before anything is written (exit code 3), naming the file
#     and why on standard error and in the box; every file keeps its bytes and nothing is left
#     beside them. An AVI that needs more RIFF parts than a file can have keeps its 100 whole
#     parts and fails with the writer's message; a movie larger than any disk is refused before
#     it writes, naming the size it needs and the room free.
guard=$out/guard
mkdir -p "$guard/sub"
for name in picture pattern texture; do cp "$out/good.png" "$guard/$name.png"; done
ffmpeg -v error -y -f lavfi -i "color=green:size=64x36:rate=30:duration=1" -c:v rawvideo -pix_fmt bgr24 "$guard/movie.avi"
cp "$guard/movie.avi" "$guard/readonly.avi"
chmod a-w "$guard/readonly.avi"
sox -n -r 44100 -c 2 -b 16 "$guard/sound.wav" synth 0.5 sine 440 vol 0.5
printf '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" fill="white"/></svg>\n' \
  >"$guard/figure.svg"
printf 'mtllib model.mtl\nv -0.1 -0.1 0\nv 0.1 -0.1 0\nv 0.1 0.1 0\nvt 0 0\nvt 1 0\nvt 1 1\nusemtl m\nf 1/1 2/2 3/3\n' \
  >"$guard/model.obj"
printf 'newmtl m\nKd 1 1 1\nmap_Kd texture.png\n' >"$guard/model.mtl"
printf '%s\r\n' "[project]" "version=2003200" "file=$(winpath guard.kvp2)" "display.scene=0" \
  "[scene.0]" "scene=0" "video.width=64" "video.height=36" "video.rate=30" "video.scale=1" "audio.rate=44100" \
  "output.audio=1" "[scene.1]" "scene=1" "video.width=64" "video.height=36" "video.rate=30" "video.scale=1" \
  "audio.rate=44100" \
  "[0]" "layer=0" "frame=0,9" "[0.0]" "effect.name=画像ファイル" "ファイル=$(winpath picture.png)" "[0.1]" "effect.name=標準描画" \
  "[1]" "layer=1" "frame=0,9" "[1.0]" "effect.name=動画ファイル" "ファイル=$(winpath movie.avi)" "[1.1]" "effect.name=映像再生" \
  "[2]" "layer=2" "frame=0,9" "[2.0]" "effect.name=音声ファイル" "ファイル=$(winpath sound.wav)" "[2.1]" "effect.name=音声再生" \
  "[3]" "layer=3" "frame=0,9" "[3.0]" "effect.name=モデルファイル" "ファイル=$(winpath model.obj)" "[3.1]" "effect.name=標準描画" \
  "[4]" "scene=1" "layer=0" "frame=0,9" "[4.0]" "effect.name=図形" "図形の種類=$(winpath figure.svg)" \
  "[4.1]" "effect.name=標準描画" \
  "[5]" "scene=1" "layer=1" "frame=0,9" "[5.0]" "effect.name=画像ファイル" "ファイル=$(winpath picture.png)" \
  "[5.1]" "effect.name=縁取り" "パターン画像=$(winpath pattern.png)" "[5.2]" "effect.name=標準描画" >"$guard/guard.kvp2"
guarded="guard.kvp2 picture.png pattern.png texture.png movie.avi readonly.avi sound.wav figure.svg model.obj model.mtl"
kept_sums=$(cd "$guard" && sha256sum $guarded)
reads="the output would write over a file the project reads: "
# name, output (under the project's folder), the reason, and the file with the place it names
guard_cases=(
  "project|guard.kvp2|the output would write over the project being exported: |\\guard.kvp2"
  "picture|PICTURE.PNG|$reads|\\picture.png (scene 0, layer 1)"
  "movie|sub/../Movie.avi|$reads|\\movie.avi (scene 0, layer 2)"
  "sound|sound.wav|$reads|\\sound.wav (scene 0, layer 3)"
  "library|model.mtl|$reads|\\model.mtl (scene 0, layer 4, read by "
  "texture|texture.png|$reads|\\texture.png (scene 0, layer 4, read by "
  "figure|figure.svg|$reads|\\figure.svg (scene 1, layer 1)"
  "pattern|pattern.png|$reads|\\pattern.png (scene 1, layer 2)"
  "readonly|readonly.avi|the output file is read-only: |\\readonly.avi"
)
for entry in "${guard_cases[@]}"; do
  IFS='|' read -r name target _ _ <<<"$entry"
  start "guard_$name" "$guard/guard.kvp2" "$guard/$target"
done
# 110 frames in parts of one frame each: the 101st part is refused.
printf '%s\r\n' "[project]" "version=2003200" "file=$(winpath parts.kvp2)" "display.scene=0" "[scene.0]" "scene=0" \
  "video.width=64" "video.height=36" "video.rate=30" "video.scale=1" "audio.rate=44100" "output.audio=0" \
  "[0]" "layer=0" "frame=0,109" "[0.0]" "effect.name=画像ファイル" "ファイル=$(winpath picture.png)" \
  "[0.1]" "effect.name=標準描画" >"$guard/parts.kvp2"
export KELVRA2_AVI_PART_LIMIT=1
start guard_parts "$guard/parts.kvp2" "$guard/parts.avi"
unset KELVRA2_AVI_PART_LIMIT
# 100 million frames of 1920x1080: about 593 PB.
sed 's/^video\.width=64/video.width=1920/; s/^video\.height=36/video.height=1080/; s/^frame=0,109/frame=0,99999999/' \
  "$guard/parts.kvp2" >"$guard/runaway.kvp2"
start guard_runaway "$guard/runaway.kvp2" "$guard/runaway.avi"
wait
for entry in "${guard_cases[@]}"; do
  IFS='|' read -r name target reason named <<<"$entry"
  result "guard_$name"
  expect "guard $name exit code" "$rc" 3
  case "$line" in frames=*) fail "guard $name: success line '$line'" ;; esac
  for text in "writer refused" "$reason" "$named"; do
    grep -qF -- "$text" <<<"$err" || fail "guard $name: '$text' not on standard error: '$err'"
  done
  box=$(cat "$guard/$target.messages.txt" 2>/dev/null)
  grep -qF "ファイル出力に失敗しました" <<<"$box" && grep -qF -- "$reason" <<<"$box" && grep -qF -- "$named" <<<"$box" ||
    fail "guard $name: the box does not name the file and why: '$box'"
done
expect "guarded files keep their bytes" "$(cd "$guard" && sha256sum $guarded)" "$kept_sums"
expect "nothing written beside them" "$(ls "$guard" | grep -c '\.writing$')" 0
result guard_parts
expect "parts exit code" "$rc" 4
case "$line" in frames=*) fail "parts: success line '$line'" ;; esac
grep -qF "exceeded super index entry max." <<<"$err" && grep -qF "the file written so far is kept: " <<<"$err" ||
  fail "parts: no message naming the part limit and the kept file in '$err'"
grep -qF "exceeded super index entry max." "$guard/parts.avi.messages.txt" || fail "parts: no box naming the part limit"
expect "parts kept" "$(python3 -c 'import sys; print(open(sys.argv[1], "rb").read().count(b"AVIX"))' "$guard/parts.avi")" 99
expect "parts frames" "$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of csv=p=0 "$guard/parts.avi")" 100
[ -e "$guard/parts.avi.writing" ] && fail "parts: the file was left under its writing name"
result guard_runaway
expect "runaway exit code" "$rc" 3
grep -qP "not enough free space on the disk: the export needs [0-9]{9,} MB, [0-9]+ MB free on " <<<"$err" ||
  fail "runaway: no message naming the size needed and the room free in '$err'"
expect "runaway wrote nothing" "$(ls "$guard" | grep -c '^runaway\.avi')" 1  # its messages file alone

# 13. Failures that used to pass without a word. Scripts that fail as they run, whatever they
#     raise, and one that does not compile: each leaves its own object out of the frame and
#     rendering goes on (exit 0); every failure is named on standard error and in the messages
#     file as the log window shows it, a raised object by a readable text. Object sections past a
#     numbering gap or under a repeated name, an SVG clip-path chain past 16, a model with no
#     drawable face and a texture named by a missing full path are named in the messages; a
#     texture named by a full path that exists is drawn.
small_project() {  # FILE: a 64x36 scene of 10 frames; its object lines come on standard input
  { printf '%s\r\n' "[project]" "version=2003200" "file=$(winpath "$(basename "$1")")" "display.scene=0" "[scene.0]" \
      "scene=0" "video.width=64" "video.height=36" "video.rate=30" "video.scale=1" "audio.rate=44100" "output.audio=0"
    sed 's/$/\r/'; } >"$1"
}
timed_image() {  # index layer frames image [script]
  printf '%s\n' "[$1]" "layer=$2" "frame=$3" "[$1.0]" "effect.name=画像ファイル" "ファイル=$(winpath "$4")" \
    "[$1.1]" "effect.name=標準描画"
  [ -n "${5:-}" ] && printf '%s\n' "[$1.2]" "effect.name=スクリプト制御" "スクリプト=$5"
  return 0
}
convert -size 64x36 xc:'rgb(10,40,200)' -depth 8 PNG24:"$out/blue.png"
# script | what standard error names for it
script_cases=(
  'error("broken")|broken'
  'error({})|(error object is a table value)'
  'error(nil)|(error object is a nil value)'
  'error(setmetatable({}, {__tostring = function() return "own text" end}))|own text'
  'error(setmetatable({}, {__tostring = function() error("inner") end}))|(error object is a table value; its __tostring failed: '
  'local function f() return 1 + f() end f()|stack overflow'
  'obj.ox = = 1|line 1:'
)
{ timed_image 0 0 0,9 good.png
  n=1
  for entry in "${script_cases[@]}"; do
    timed_image $n $n 0,9 blue.png "${entry%%|*}"
    n=$((n + 1))
  done; } | small_project "$out/script_errors.kvp2"
# Object sections: [1] missing, [2147483648], a repeated [0], [scene.0] and [0.0]; a NUL byte in a value.
{ timed_image 0 0 0,9 good.png
  printf '%s\n' "[scene.0]" "name=again" "[0]"
  printf 'name=ag\0ain\n'
  printf '%s\n' "[0.0]" "ファイル=$(winpath blue.png)"
  timed_image 2 1 0,9 blue.png
  timed_image 2147483648 2 0,9 blue.png; } | small_project "$out/numbering.kvp2"
# A clip path clipped by 16 more: the first (the left three quarters) applies, the rest are named.
python3 - "$out" <<'SVG'
import sys
chain = "".join(f'<clipPath id="c{i}"' + (f' clip-path="url(#c{i + 1})"' if i < 16 else "") +
                f'><rect width="{150 if i == 0 else 200}" height="200"/></clipPath>' for i in range(17))
with open(f"{sys.argv[1]}/clip_chain.svg", "w") as f:
    f.write('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">' + chain +
            '<rect width="200" height="200" fill="white" clip-path="url(#c0)"/></svg>\n')
SVG
printf '%s\n' "[0]" "layer=0" "frame=0,0" "[0.0]" "effect.name=図形" "図形の種類=$(winpath clip_chain.svg)" "サイズ=64" \
  "色=ffffff" "[0.1]" "effect.name=標準描画" | small_project "$out/clip_chain.kvp2"
sed -i 's/^video\.height=36/video.height=64/' "$out/clip_chain.kvp2"
# Models: faces of two vertices only; a texture named by the full path of a red PNG; one by a
# full path that does not exist, off to the right.
full=Z:${out//\//\\}
convert -size 8x8 xc:'rgb(200,40,10)' -depth 8 PNG24:"$out/red8.png"
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\nf 2 3\n' >"$out/flat.obj"
printf 'newmtl red\nKd 0 1 0\nmap_Kd %s\\red8.png\nnewmtl gone\nKd 0 1 0\nmap_Kd %s\\no_such_texture.png\n' "$full" "$full" \
  >"$out/full_path.mtl"
printf 'mtllib full_path.mtl\nv -0.1 -0.1 0\nv 0.1 -0.1 0\nv 0.1 0.1 0\nv -0.1 0.1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl red\nf 1/1 2/2 3/3 4/4\n' \
  >"$out/full_path.obj"
printf 'mtllib full_path.mtl\nv 0.2 -0.05 0\nv 0.3 -0.05 0\nv 0.3 0.05 0\nusemtl gone\nf 1 2 3\n' >"$out/gone_texture.obj"
{ n=0
  for model in full_path flat gone_texture; do
    printf '%s\n' "[$n]" "layer=$n" "frame=0,9" "[$n.0]" "effect.name=モデルファイル" "ファイル=$(winpath $model.obj)" \
      "[$n.1]" "effect.name=標準描画"
    n=$((n + 1))
  done; } | small_project "$out/model_faces.kvp2"
for name in script_errors numbering clip_chain model_faces; do start "$name" "$out/$name.kvp2" "$out/$name.avi"; done
wait

result script_errors
expect "script_errors exit code" "$rc" 0
case "$line" in frames=10\ *) ;; *) fail "script_errors: export line '$line' ($err)" ;; esac
boxes=$(cat "$out/script_errors.avi.messages.txt" 2>/dev/null)
for entry in "${script_cases[@]}"; do
  shown=${entry#*|}
  grep -F "[WARN] [Effect::ScriptEdit::filterVideo] script exception: " <<<"$err" | grep -qF -- "$shown" ||
    fail "script_errors: '${entry%%|*}' not named by '$shown' on standard error: $err"
  grep -F "script exception: " <<<"$boxes" | grep -qF -- "$shown" ||
    fail "script_errors: '${entry%%|*}' not named by '$shown' in the messages: $boxes"
done
grep -qF "[SCRIPT] " <<<"$err" && grep -F "[SCRIPT] " <<<"$boxes" | grep -qF "> error(\"broken\")" ||
  fail "script_errors: the script's own report is not shown: $err"
for frame in 0 9; do  # the red image alone: no failing object drawn over it
  rgb=$(pixel script_errors $frame 32 18)
  IFS=, read -r r g b <<<"$rgb"
  [ "$r" -ge 180 ] && [ "$b" -le 60 ] || fail "script_errors: frame $frame is $rgb, not the red image alone"
done

# Files that hold no project: the reason follows the message.
for name in 空 garbage utf16; do
  result "$name"
  grep -qF "project section not found." <<<"$err" || fail "$name: the reason is not named in '$err'"
done

result numbering
expect "numbering exit code" "$rc" 0
case "$line" in frames=10\ *) ;; *) fail "numbering: export line '$line' ($err)" ;; esac
boxes=$(cat "$out/numbering.avi.messages.txt" 2>/dev/null)
for named in "[2]: not read, the numbering stops at the missing [1]" \
  "[2147483648]: not read, the numbering stops at the missing [1]" "[scene.0] (line " "[0] (line " "[0.0] (line " \
  "[0] name (line 24): a NUL byte in the value; read up to it"; do
  grep -qF -- "$named" <<<"$boxes" || fail "numbering: '$named' not in the load report: $boxes"
done
rgb=$(pixel numbering 0 32 18)
IFS=, read -r r g b <<<"$rgb"
[ "$r" -ge 180 ] && [ "$b" -le 60 ] || fail "numbering: frame 0 is $rgb, not the first [0]'s red image"

result clip_chain
expect "clip_chain exit code" "$rc" 0
boxes=$(cat "$out/clip_chain.avi.messages.txt" 2>/dev/null)
grep -qF "clip_chain.svg: drawn in part" <<<"$boxes" && grep -qF "clip-path chain deeper than 16" <<<"$boxes" ||
  fail "clip_chain: the refused clip paths are not named: $boxes"
ffmpeg -v error -y -i "$out/clip_chain.avi" -vframes 1 "$out/svg_clip_chain.png"
for entry in "40x64+0+0 1" "12x64+52+0 0"; do
  read -r crop lit <<<"$entry"
  share=$(svg_share clip_chain "$crop")
  near "$share" "$lit" || fail "clip_chain: $crop lit $share, expected $lit"
done

result model_faces
expect "model_faces exit code" "$rc" 0
case "$line" in frames=10\ *) ;; *) fail "model_faces: export line '$line' ($err)" ;; esac
boxes=$(cat "$out/model_faces.avi.messages.txt" 2>/dev/null)
grep -qF "export_bad_input_out\\flat.obj\\n\\nno drawable face" <<<"$boxes" ||
  fail "model_faces: the model without a drawable face is not named: $boxes"
grep -qF "map file not available : $full\\no_such_texture.png" <<<"$boxes" ||
  fail "model_faces: the missing texture is not named: $boxes"
grep -qF "red8.png" <<<"$boxes" && fail "model_faces: the texture that exists is named: $boxes"
rgb=$(pixel model_faces 0 32 18)
IFS=, read -r r g b <<<"$rgb"
[ "$r" -ge 180 ] && [ "$g" -le 60 ] || fail "model_faces: the model at the centre is $rgb, not its texture's red"

# 14. Nothing lost. An output named as the picture an SVG drawing of the project draws, or as the
#     picture a script of the project loads by a written path, is refused like any file the
#     project reads: exit code 3, the file and where the project reads it named on standard error
#     and in the box, its bytes kept. A finished export whose destination another program holds
#     open without delete sharing (as players do) keeps its own name, which the message names; the
#     destination keeps its bytes and the export is whole under the kept name.
kept=$out/kept
mkdir -p "$kept"
cp "$out/good.png" "$kept/drawn.png"
cp "$out/blue.png" "$kept/scripted.png"
cp "$out/good.png" "$kept/base.png"
printf '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><image href="drawn.png" width="4" height="4"/></svg>\n' \
  >"$kept/drawing.svg"
scripted=Z:${kept//\//\\}\\scripted.png
# The script's path in a Lua long string, its backslashes doubled as a text item stores them.
printf '%s\r\n' "[project]" "version=2003200" "file=$(winpath kept.kvp2)" "display.scene=0" "[scene.0]" "scene=0" \
  "video.width=64" "video.height=36" "video.rate=30" "video.scale=1" "audio.rate=44100" "output.audio=0" \
  "[0]" "layer=0" "frame=0,9" "[0.0]" "effect.name=図形" "図形の種類=$(winpath drawing.svg)" "[0.1]" "effect.name=標準描画" \
  "[1]" "layer=1" "frame=0,9" "[1.0]" "effect.name=画像ファイル" "ファイル=$(winpath base.png)" "[1.1]" "effect.name=標準描画" \
  "[1.2]" "effect.name=スクリプト制御" "スクリプト=obj.load(\"image\", [[${scripted//\\/\\\\}]])" >"$kept/kept.kvp2"
kept_files="kept.kvp2 drawn.png scripted.png drawing.svg base.png"
kept_sums=$(cd "$kept" && sha256sum $kept_files)
# name, output, and the file with the place it names
kept_cases=(
  "svg_picture|drawn.png|\\drawn.png (scene 0, layer 1, read by "
  "script_picture|scripted.png|\\scripted.png (scene 0, layer 2, named by the script of スクリプト制御)"
)
pids=()
for entry in "${kept_cases[@]}"; do
  IFS='|' read -r name target _ <<<"$entry"
  start "kept_$name" "$kept/kept.kvp2" "$kept/$target"
  pids+=($!)
done
# The destination, held open by a program of the same Wine session until its input ends.
printf 'held by a player\n' >"$kept/held.avi"
mkfifo "$kept/hold.in" "$kept/hold.out"
"$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/tests/hold_file.exe" "$kept/held.avi" \
  <"$kept/hold.in" >"$kept/hold.out" 2>"$kept/hold.err" &
hold_pid=$!
exec 8>"$kept/hold.in" 9<"$kept/hold.out"
read -r -t 60 said <&9 || said=""
said=${said%$'\r'}
expect "held: the destination is held open ($(cat "$kept/hold.err" 2>/dev/null))" "$said" held
start kept_held "$out/ok.kvp2" "$kept/held.avi"
pids+=($!)
wait "${pids[@]}"
exec 8>&- 9<&-
wait "$hold_pid"
for entry in "${kept_cases[@]}"; do
  IFS='|' read -r name target named <<<"$entry"
  result "kept_$name"
  expect "kept $name exit code" "$rc" 3
  for text in "writer refused" "$reads" "$named"; do
    grep -qF -- "$text" <<<"$err" || fail "kept $name: '$text' not on standard error: '$err'"
  done
  box=$(cat "$kept/$target.messages.txt" 2>/dev/null)
  grep -qF -- "$reads" <<<"$box" && grep -qF -- "$named" <<<"$box" ||
    fail "kept $name: the box does not name the file and why: '$box'"
done
expect "the project's files keep their bytes" "$(cd "$kept" && sha256sum $kept_files)" "$kept_sums"
result kept_held
expect "held exit code" "$rc" 4
grep -F "the finished export is kept: " <<<"$err" | grep -qF '\kept\held.avi.writing' ||
  fail "held: the kept file is not named in '$err'"
grep -qF "the finished export is kept: " "$kept/held.avi.messages.txt" 2>/dev/null ||
  fail "held: the box does not name the kept file: $(cat "$kept/held.avi.messages.txt" 2>/dev/null)"
expect "held: the destination keeps its bytes" "$(cat "$kept/held.avi")" "held by a player"
expect "held: the finished export's frames" "$(ffprobe -v error -f avi -count_frames -select_streams v:0 \
  -show_entries stream=nb_read_frames -of csv=p=0 "$kept/held.avi.writing" 2>&1)" 10

# 15. Project files that must never crash the program, write over its memory or hang it, exported
#     by an installation of their own (scripts stopped after 1 s, no model kept in the cache):
#     pictures under folder names of 1,030, 10,000 and 1,048,576 characters and under 40 missing
#     folders, each with a short-name mark; a picture that exists, named by short folder names
#     whose long form passes 1,024 characters; scripts that poison the globals and the obj table
#     the program reads back, and a pattern nested 100,000 items deep; an absolute path with forward
#     slashes in obj.load; a model drawn in part and loaded again on every frame; an SVG whose
#     picture is a file of 5 GB. They export with the good image (exit 0) and the picture named
#     by short folder names: each missing path named by the beginning of its folder and its file
#     name, each script by its name and what the program read (the deep pattern by its message),
#     the model's box once, the 5 GB picture not read. A
#     global read that never ends, a pattern search that backtracks without end and a __tostring
#     that never ends are stopped at the time limit (exit 4). No run leaves a Wine exception
#     report, and the runs' time-out (120 s) is far above a normal run.
hostile=$out/hostile_install
mkdir -p "$hostile/data"
cp "$build_dir/bin/kelvra2-export.exe" "$build_dir"/bin/*.dll "$build_dir"/bin/*.conf "$hostile/"
printf '%s\r\n' "[Script]" "TimeLimit=1" "[Cache]" "ModelCacheSize=0" >"$hostile/data/kelvra2.ini"
out_win="Z:${out//\//\\}"
convert -size 16x16 xc:'rgb(10,200,40)' -depth 8 PNG24:"$out/green.png"
printf 'newmtl m\nKd 1 1 0\nmap_Kd no_such_texture.png\n' >"$out/part.mtl"
printf 'mtllib part.mtl\nv -0.1 -0.1 0\nv 0.1 -0.1 0\nv 0.1 0.1 0\nvt 0 0\nvt 1 0\nvt 1 1\nusemtl m\nf 1/1 2/2 3/3\n' \
  >"$out/part.obj"
truncate -s 5G "$out/huge_picture.png"  # sparse: no room taken
printf '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64" fill="white"/>%s</svg>\n' \
  '<image href="huge_picture.png" width="64" height="64"/>' >"$out/huge_picture.svg"
deep_path=$out_win
for level in $(seq 40); do deep_path+='\missing~folder'; done
# A picture that exists under five folders of 240 characters, named by their short names (Wine
# makes them from the name alone): the path is short, its long form is not.
long_folders=$out
for letter in c d e f g; do long_folders+=/$(printf "$letter%.0s" $(seq 240)); done
mkdir -p "$long_folders"
convert -size 60x4 xc:'rgb(0,220,220)' -depth 8 PNG24:"$long_folders/short.png"
short_path=$out_win'\CCCC~XPP\DDDD~WXP\EEEE~W5P\FFFF~WHP\GGGG~WPP\short.png'
# file name | the path of a picture that does not exist: a long folder name with a short-name
# mark right in the output folder, or a chain of missing folders
hostile_paths=(
  "long_1030.png|$out_win\\$(printf 'a%.0s' $(seq 1030))~1\\long_1030.png"
  "long_10000.png|$out_win\\$(printf 'a%.0s' $(seq 10000))~1\\long_10000.png"
  "deep_40.png|$deep_path\\deep_40.png"
  "long_1m.png|$out_win\\$(head -c 1048576 /dev/zero | tr '\0' b)~1\\long_1m.png"
)
# script | its "script exception" names it so | and the error it raised
hostile_scripts=(
  'setmetatable(_G, {__index = function() error("poisoned globals") end}) obj = nil|スクリプト制御: reading obj: |poisoned globals'
  'setmetatable(_G, {__index = function() error("poisoned by rawset") end}) rawset(_G, "obj", nil)|スクリプト制御: reading obj: |poisoned by rawset'
  'setmetatable(obj, {__index = function() error("poisoned field") end}) rawset(obj, "ox", nil)|スクリプト制御: reading obj.ox: |poisoned field'
  'string.find(string.rep("a", 10), string.rep("a*", 100000))|[string "string.find(string.rep(|pattern too complex'
)
# name | script stopped at the time limit
hostile_limits=(
  'endless_global|setmetatable(_G, {__index = function() while true do end end}) obj = nil'
  'endless_pattern|string.find(string.rep("a", 100000), ".-.-.-.-b")'
  'endless_tostring|error(setmetatable({}, {__tostring = function() while true do end end}))'
)
{ timed_image 0 0 0,9 good.png
  n=1
  for entry in "${hostile_paths[@]}"; do
    printf '%s\n' "[$n]" "layer=$n" "frame=0,9" "[$n.0]" "effect.name=画像ファイル" "ファイル=${entry#*|}" \
      "[$n.1]" "effect.name=標準描画"
    n=$((n + 1))
  done
  for entry in "${hostile_scripts[@]}"; do
    timed_image $n $n 0,9 blue.png "${entry%%|*}"
    n=$((n + 1))
  done
  printf '%s\n' "[$n]" "layer=$n" "frame=0,9" "[$n.0]" "effect.name=画像ファイル" "ファイル=$short_path" \
    "[$n.1]" "effect.name=標準描画"
  n=$((n + 1))
  printf '%s\n' "[$n]" "layer=$n" "frame=0,9" "[$n.0]" "effect.name=モデルファイル" "ファイル=$out_win\\part.obj" \
    "[$n.1]" "effect.name=標準描画" \
    "[$((n + 1))]" "layer=$((n + 1))" "frame=0,9" "[$((n + 1)).0]" "effect.name=図形" \
    "図形の種類=$out_win\\huge_picture.svg" "サイズ=32" "色=ffffff" "[$((n + 1)).1]" "effect.name=標準描画"
  timed_image $((n + 2)) $((n + 2)) 0,9 good.png "obj.load(\"image\", \"Z:$out/green.png\")"; } |
  small_project "$out/hostile.kvp2"
start hostile "$out/hostile.kvp2" "$out/hostile.avi" "$hostile/kelvra2-export.exe"
for entry in "${hostile_limits[@]}"; do
  { timed_image 0 0 0,9 good.png; timed_image 1 1 0,9 blue.png "${entry#*|}"; } | small_project "$out/${entry%%|*}.kvp2"
  start "${entry%%|*}" "$out/${entry%%|*}.kvp2" "$out/${entry%%|*}.avi" "$hostile/kelvra2-export.exe"
done
wait
no_wine_fault() {  # NAME: the run's standard error holds no exception report of Wine
  ! grep -qE "Unhandled (exception|page fault|stack overflow)|starting debugger" "$out/$1.err" ||
    fail "$1: Wine reported a fault: $(grep -m1 -E 'Unhandled|debugger' "$out/$1.err")"
}
result hostile
expect "hostile exit code" "$rc" 0
no_wine_fault hostile
case "$line" in frames=10\ *) ;; *) fail "hostile: export line '${line:0:300}' (${err:0:2000})" ;; esac
boxes=$(cat "$out/hostile.avi.messages.txt" 2>/dev/null)
for entry in "${hostile_paths[@]}"; do
  name=${entry%%|*}
  grep -F "ファイルの読み込みに失敗しました" <<<"$boxes" | grep -F "…\\$name\\n" | grep -qF "\\n$out_win\\" ||
    fail "hostile: $name is not named by its folder's beginning and its file name: ${boxes:0:3000}"
done
grep -F "一部のオブジェクトの読み込みに失敗しました" <<<"$boxes" | grep -qF "…\\long_1030.png: file not found." ||
  fail "hostile: the load report names no file: ${boxes:0:3000}"
for entry in "${hostile_scripts[@]}"; do
  IFS='|' read -r script named raised <<<"$entry"
  grep -F "script exception: " <<<"$err" | grep -F -- "$named" | grep -qF -- "$raised" ||
    fail "hostile: '$script' is not named with '$named' and '$raised': ${err:0:2000}"
done
for frame in 0 9; do
  IFS=, read -r r g b <<<"$(pixel hostile $frame 32 18)"
  [ "$g" -ge 150 ] && [ "$r" -le 60 ] ||
    fail "hostile: frame $frame shows $r,$g,$b at the centre, not the picture obj.load read by forward slashes"
  IFS=, read -r r g b <<<"$(pixel hostile $frame 1 1)"
  [ "$r" -ge 180 ] && [ "$b" -le 60 ] || fail "hostile: frame $frame shows $r,$g,$b at the corner: a poisoned script's object drawn"
  IFS=, read -r r g b <<<"$(pixel hostile $frame 8 18)"
  [ "$g" -ge 150 ] && [ "$b" -ge 150 ] && [ "$r" -le 60 ] ||
    fail "hostile: frame $frame shows $r,$g,$b left of the centre, not the picture named by short folder names"
done
expect "hostile: the model's box" "$(grep -cF "part.obj: drawn in part" <<<"$boxes")" 1
peak=$(grep -oP 'peak_working_set_mb=\K[0-9.]+' <<<"$line")
awk -v p="${peak:-99999}" 'BEGIN { exit !(p < 2048) }' || fail "hostile: peak working set ${peak:-?} MB: the 5 GB picture was read"
for entry in "${hostile_limits[@]}"; do
  name=${entry%%|*}
  result "$name"
  expect "$name exit code" "$rc" 4
  no_wine_fault "$name"
  case "$line" in frames=*) fail "$name: success line '$line'" ;; esac
  grep -qF "script exception: スクリプト制御: the script ran past its time limit (1 s)" <<<"$err" ||
    fail "$name: not stopped at the time limit: ${err:0:2000}"
done

# 6. The log file is UTF-8: plug-in names read back as written.
log=$(ls -t "$build_dir"/bin/data/Log/*.log 2>/dev/null | head -1)
[ -n "$log" ] && { grep -qF "register output plugin [AVIファイル出力]" "$log" || fail "log $log is not UTF-8"; }

[ "$failures" -eq 0 ] && echo "bad input checks passed"
exit $((failures > 0))
