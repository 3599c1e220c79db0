#!/usr/bin/env bash
# The image copies of the Edit menu read back by ImageMagick: the plain copy is 24-bit without
# alpha, the transparent one 32-bit with alpha whose corners are clear and whose middle is
# opaque, and the plain copy is the transparent one laid over black.
set -euo pipefail
cd "$1"
fail=0
check() { if [ "$2" != "$3" ]; then echo "FAIL $1: '$2' (expected '$3')"; fail=1; else echo "ok $1"; fi; }
check "24-bit copy" "$(identify -format '%z %A %[channels]' menu-copy-24.bmp)" "8 False srgb"
check "32-bit copy" "$(identify -format '%z %A %[channels]' menu-copy-32.bmp)" "8 True srgba"
check "corner alpha" "$(convert menu-copy-32.bmp -format '%[fx:int(255*p{0,0}.a)]' info:)" "0"
check "middle alpha" "$(convert menu-copy-32.bmp -format '%[fx:int(255*p{80,60}.a)]' info:)" "255"
convert menu-copy-32.bmp -background black -flatten menu-copy-32-on-black.bmp
diff=$(compare -metric AE -fuzz 2% menu-copy-24.bmp menu-copy-32-on-black.bmp null: 2>&1 || true)
check "plain copy equals the transparent one over black" "$diff" "0"
exit $fail
