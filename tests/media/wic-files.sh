#!/bin/sh
# make DIR: images for the WIC tests, made with ImageMagick.
# check DIR: the files the WIC tests wrote, read back with ImageMagick.
set -eu
dir=$2
case $1 in
make)
  mkdir -p "$dir"
  # Two pixels: opaque red, half-transparent green (straight alpha).
  convert -size 1x1 xc:'rgb(255,0,0)' xc:'rgba(0,255,0,0.50196)' +append "$dir/pair.png"
  convert -size 1x1 xc:'rgb(255,0,0)' xc:'rgb(0,0,255)' +append "$dir/pair.bmp"
  convert -size 1x1 xc:'rgb(255,0,0)' xc:'rgb(0,0,255)' +append "$dir/pair.tif"
  convert -size 8x8 xc:'rgb(200,100,50)' -quality 95 "$dir/flat.jpg"
  # Animated: a red first frame and a blue second one.
  convert -size 2x1 xc:'rgb(255,0,0)' xc:'rgb(0,0,255)' -delay 10 "$dir/anim.gif"
  # A wipe pattern: five greys from black to white.
  convert -size 1x1 xc:'rgb(0,0,0)' xc:'rgb(64,64,64)' xc:'rgb(128,128,128)' xc:'rgb(192,192,192)' \
    xc:'rgb(255,255,255)' +append "$dir/wipe.png"
  ;;
check)
  test "$(identify -format '%m %wx%h' "$dir/out.png")" = "PNG 2x1"
  test "$(convert "$dir/out.png" -format '%[pixel:p{0,0}] %[pixel:p{1,0}]' info:)" = "srgb(255,0,0) srgb(0,0,255)"
  test "$(identify -format '%m %wx%h' "$dir/out.jpg")" = "JPEG 8x8"
  ;;
esac
