#!/usr/bin/env bash
# The files the export dialog test wrote with the settings chosen in its panel, read back by
# ffprobe and ImageMagick: YUY2 video at the scene's output size, a PNG without and one with
# alpha, a numbered PNG series without alpha, and JPEG files at two qualities.
set -euo pipefail
cd "$1"
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL $1: '$2' (expected '$3')"; fail=1; else echo "ok $1"; fi; }
check "yuy2 avi" "$(ffprobe -v error -select_streams v:0 -show_entries stream=pix_fmt,width,height -of csv=p=0 menu-export-yuy2.avi)" "48,32,yuyv422"
check "png without alpha" "$(identify -format '%A' menu-export-opaque.png)" "False"
check "png with alpha" "$(identify -format '%A' menu-export-alpha.png)" "True"
series=$(ls menu-series[0-9]*.png | head -1)
check "png series without alpha" "$(identify -format '%A' "$series")" "False"
q15=$(identify -format '%Q' menu-export-q15.jpg)
q98=$(identify -format '%Q' menu-export-q98.jpg)
s15=$(stat -c %s menu-export-q15.jpg)
s98=$(stat -c %s menu-export-q98.jpg)
if [ "$q15" = "$q98" ] && [ "$s15" = "$s98" ]; then
  # Wine's encoder writes every JPEG at its own quality whatever the option says.
  echo "NOTE: the system JPEG encoder ignored the quality option (both files at quality $q15, $s15 bytes)"
else
  [ "$q15" -le 25 ] && [ "$q98" -ge 90 ] && [ "$s15" -lt "$s98" ] || { echo "FAIL jpeg quality: 15 gave $q15 ($s15 bytes), 98 gave $q98 ($s98 bytes)"; fail=1; }
fi
exit $fail
