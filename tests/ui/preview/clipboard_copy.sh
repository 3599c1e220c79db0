#!/usr/bin/env bash
# The edit preview's two clipboard copies of the cursor frame, read back by ImageMagick: the
# test picture (yellow left half, blue right half) in the middle of a 320 x 180 frame; the
# opaque copy has no alpha, the copy with alpha keeps the transparent background.
set -euo pipefail
cd "$1/data/ui"
fail=0
check() {
  local name=$1 expected=$2 got
  got=$3
  if [ "$got" != "$expected" ]; then echo "FAIL $name: '$got' (expected '$expected')"; fail=1; else echo "ok $name"; fi
}
for bmp in preview-copy.bmp preview-copy-alpha.bmp; do
  check "$bmp size" "320 180" "$(identify -format '%w %h' "$bmp")"
  check "$bmp yellow" "255,255,0" "$(convert "$bmp" -alpha off -format '%[fx:int(255*p{140,90}.r)],%[fx:int(255*p{140,90}.g)],%[fx:int(255*p{140,90}.b)]' info:)"
  check "$bmp blue" "0,0,255" "$(convert "$bmp" -alpha off -format '%[fx:int(255*p{180,90}.r)],%[fx:int(255*p{180,90}.g)],%[fx:int(255*p{180,90}.b)]' info:)"
done
check "opaque copy has no alpha" "Undefined" "$(identify -format '%A' preview-copy.bmp | sed 's/False/Undefined/')"
check "alpha copy: transparent corner" "0" "$(convert preview-copy-alpha.bmp -format '%[fx:int(255*p{2,2}.a)]' info:)"
check "alpha copy: opaque picture" "255" "$(convert preview-copy-alpha.bmp -format '%[fx:int(255*p{140,90}.a)]' info:)"
exit $fail
