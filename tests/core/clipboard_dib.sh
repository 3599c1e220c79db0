#!/usr/bin/env bash
# The images the program puts on the clipboard, read back by ImageMagick: the test program
# writes the clipboard's DIB of a 3 x 2 image (24-bit and 32-bit) as .bmp files, and the
# pixels ImageMagick sees must be the image's, top row first.
set -euo pipefail
build=$1; top=$2
bin="$build/tests/bin"
cd "$bin"
rm -f clipboard-24.bmp clipboard-32.bmp
"$top/cmake/wine-run.sh" "$build" core_tests.exe --gtest_filter='Clipboard.ImageGoesAsBottomUpDibPaddedRows' >/dev/null 2>&1
convert=convert
[ -x /usr/bin/convert ] && convert=/usr/bin/convert
expected="ff 00 00 00 ff 00 00 00 ff ff ff ff 00 00 00 1e 14 0a"
fail=0
for bmp in clipboard-24.bmp clipboard-32.bmp; do
  size=$(identify -format '%w %h' "$bmp")
  pixels=$("$convert" "$bmp" -alpha off -depth 8 rgb:- | od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/^ //;s/ $//')
  if [ "$size" != "3 2" ] || [ "$pixels" != "$expected" ]; then
    echo "FAIL $bmp: size '$size' pixels '$pixels' (expected '3 2' '$expected')"
    fail=1
  else
    echo "ok $bmp"
  fi
done
exit $fail
