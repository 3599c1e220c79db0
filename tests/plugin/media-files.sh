#!/usr/bin/env bash
# Sound and video files for the reader tests, made by sox and ffmpeg, each beside what the tool
# itself decodes from it: NAME.f32 (interleaved float samples) and NAME.bgra (frames, top row
# first). media-files.sh FOLDER
set -eu
dir=$1
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
tone() { sox -n -r 44100 -c "$1" "${@:2}" synth 2.5 sine 440 sine 1000 gain -3; }
tone 2 -b 16 s16.wav
tone 2 -b 24 s24.wav
tone 2 -e floating-point -b 32 flt.wav
tone 1 -b 16 m16.wav
tone 2 -b 8 u8.wav
for f in s16 s24 flt m16; do sox "$f.wav" -t f32 -e floating-point "$f.f32"; done
ff() { ffmpeg -v error -y "$@"; }
ff -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=2.5" -ac 2 -c:a adpcm_ima_wav ima.wav
ff -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=2.5" -c:a pcm_mulaw ulaw.wav
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1.5" -ac 2 -c:a pcm_s24le ff24.wav
for f in ima ulaw ff24; do ff -i "$f.wav" -f f32le "$f.f32"; done
video() {  # NAME PIXEL_FORMAT CODEC [options]
  ff -f lavfi -i "testsrc=size=32x16:rate=10:duration=1" -f lavfi -i "sine=frequency=500:sample_rate=32000:duration=1" \
    -c:v "$3" -pix_fmt "$2" "${@:4}" -c:a pcm_s16le -ac 2 "$1.avi"
  ff -i "$1.avi" -f rawvideo -pix_fmt bgra "$1.bgra"
  ff -i "$1.avi" -map 0:a -f f32le "$1.f32"
}
video bgr24 bgr24 rawvideo
# Sound the AVI reader hands to ACM.
for codec in adpcm_ima_wav pcm_mulaw; do
  ff -f lavfi -i "testsrc=size=32x16:rate=10:duration=1" -f lavfi -i "sine=frequency=500:sample_rate=22050:duration=1.5" \
    -c:v rawvideo -pix_fmt bgr24 -c:a "$codec" -ac 2 "acm_$codec.avi"
  ff -i "acm_$codec.avi" -map 0:a -f f32le "acm_$codec.f32"
done
video bgra bgra rawvideo
video yuyv yuyv422 rawvideo
ff -f lavfi -i "testsrc=size=64x48:rate=10:duration=1.2" -c:v cinepak -g 4 -an cinepak.avi
ff -i cinepak.avi -f rawvideo -pix_fmt bgra cinepak.bgra
ff -i yuyv.avi -f rawvideo -pix_fmt yuyv422 yuyv.yuyv
