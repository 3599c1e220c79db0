#!/usr/bin/env bash
# Image files made by ImageMagick in every variant the readers meet, read by the program and
# compared pixel by pixel with ImageMagick's own decode: the test program reads the folder.
set -euo pipefail
build=$1; top=$2
bin="$build/tests/bin"
dir="$bin/image-fixtures"
rm -rf "$dir"; mkdir -p "$dir"; cd "$dir"
convert=convert
[ -x /usr/bin/convert ] && convert=/usr/bin/convert

# A 5 x 3 picture with distinct colours and partial alpha.
python3 - <<'PY'
px = [(255,0,0,255),(0,255,0,128),(0,0,255,0),(255,255,255,255),(0,0,0,64),
      (16,32,48,255),(64,80,96,200),(112,128,144,255),(160,176,192,1),(208,224,240,255),
      (17,34,51,255),(68,85,102,255),(119,136,153,99),(170,187,204,255),(221,238,255,255)]
open("ref.rgba", "wb").write(bytes(v for p in px for v in p))
PY
"$convert" -size 5x3 -depth 8 rgba:ref.rgba ref.png
"$convert" ref.png -alpha off -type TrueColor BMP3:bmp24-bu.bmp
"$convert" ref.png -define bmp3:alpha=true BMP3:bmp32-bu.bmp
"$convert" ref.png -alpha off -type TrueColor -compress none -orient TopLeft tga24-td.tga
"$convert" ref.png -type TrueColorAlpha -compress none -orient TopLeft tga32-td.tga
"$convert" ref.png -alpha off -type TrueColor -compress RLE tga24-rle.tga
"$convert" ref.png -alpha off -define bmp:subtype=RGB555 BMP3:bmp16.bmp
"$convert" ref.png -alpha off -type Palette BMP3:bmp8.bmp
"$convert" ref.png -alpha off -quality 95 jpeg.jpg
"$convert" jpeg.jpg -depth 8 rgb:jpeg.rgb
"$convert" ref.png -alpha off gif.gif
"$convert" gif.gif -alpha off -depth 8 rgb:gif.rgb  # the palette may merge near colours
cp ref.png png.png

# ImageMagick writes bottom-up BMP only, and TGA rows in one order whatever the origin it
# records: the other forms turn the rows over and flip the height sign or the origin bit.
python3 - <<'PY'
import struct
def flipped(data, offset, row, height):
    rows = [data[offset + i * row: offset + (i + 1) * row] for i in range(height)]
    data[offset: offset + row * height] = b"".join(reversed(rows))
for bits in (24, 32):
    data = bytearray(open(f"tga{bits}-td.tga", "rb").read())
    assert data[17] & 0x20 and data[1] == 0
    width, height = struct.unpack_from("<HH", data, 12)
    flipped(data, 18 + data[0], width * bits // 8, height)
    data[17] &= ~0x20
    open(f"tga{bits}-bu.tga", "wb").write(data)
for bits in (24, 32):
    data = bytearray(open(f"bmp{bits}-bu.bmp", "rb").read())
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    row = (width * bits + 31) // 32 * 4
    rows = [data[offset + i * row: offset + (i + 1) * row] for i in range(height)]
    data[offset: offset + row * height] = b"".join(reversed(rows))
    struct.pack_into("<i", data, 22, -height)
    open(f"bmp{bits}-td.bmp", "wb").write(data)
PY


cd "$bin"
out=$(KELVRA2_IMAGE_FIXTURES="image-fixtures" "$top/cmake/wine-run.sh" "$build" plugin_tests.exe --gtest_filter='ImageFixtures.*' 2>&1) || { echo "$out"; exit 1; }
echo "$out" | grep -E "^\[ +(OK|FAILED|SKIPPED|PASSED) +\]" || true
if echo "$out" | grep -q "SKIPPED"; then echo "fixture tests were skipped"; exit 1; fi
echo "$out" | grep -q "PASSED" || { echo "$out"; exit 1; }
