#!/usr/bin/env bash
# Files the script tests load: a stereo tone by sox (two different channels) with the samples
# sox decodes from it (tone.f32, interleaved floats), a blue TGA picture by ImageMagick, a red
# video by ffmpeg, and SVG files.
# script-media-files.sh FOLDER
set -eu
dir=$1
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
sox -n -r 44100 -c 2 -b 16 tone.wav synth 3 sine 440 sine 1000 gain -3
sox tone.wav -t f32 -e floating-point tone.f32
convert -size 3x2 xc:blue blue.tga
ffmpeg -v error -y -f lavfi -i "color=c=red:size=32x16:rate=10:duration=2" -c:v rawvideo -pix_fmt bgr24 red.avi
printf '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="#000000"/></svg>\n' > square.svg
printf 'not a drawing\n' > broken.svg
