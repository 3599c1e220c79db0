#!/usr/bin/env bash
# Files the filter tests load: a 16 x 12 video by ffmpeg of four frames at 10 per second, red,
# green, blue and white in turn. filter-media-files.sh FOLDER
set -eu
dir=$1
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
frame() { for _ in $(seq 192); do printf "$1"; done; }
{ frame '\xff\x00\x00'; frame '\x00\xff\x00'; frame '\x00\x00\xff'; frame '\xff\xff\xff'; } |
  ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -video_size 16x12 -framerate 10 -i - \
    -c:v rawvideo -pix_fmt bgr24 colours.avi
