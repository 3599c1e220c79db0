#!/usr/bin/env bash
# Packages for the package and zip tests: made by `zip` as a user would, and the hostile ones
# by Python's zipfile, which writes any name it is given.
set -euo pipefail
out=$1
rm -rf "$out" && mkdir -p "$out/src/v1" "$out/src/v2" "$out/v1" "$out/v2"
cd "$out/src/v1"
mkdir -p Plugin/sub Script Other
printf 'テスト用のパッケージ\r\n説明の二行目' > package.txt
printf 'plugin a version 1' > Plugin/a.kvf2
printf 'plugin b' > Plugin/sub/b.kvf2
printf -- '--track0:x,0,1,0\n' > Script/s.anm2
printf 'outside the data folders' > Other/x.txt
zip -q -X "$out/v1/pkg.kv2pkg.zip" package.txt Plugin/a.kvf2 Plugin/sub/b.kvf2 Script/s.anm2 Other/x.txt
# The listing order: sub-folders before the files of a level.
zip -q -X "$out/order.zip" package.txt Plugin/a.kvf2 Plugin/sub/b.kvf2
zip -q -X "$out/notext.kv2pkg.zip" Plugin/a.kvf2
: > empty.txt && cp empty.txt package.txt && zip -q -X "$out/emptytext.zip" package.txt
cd "$out/src/v2"
mkdir -p Plugin Script
head -c 3000 /dev/urandom > Plugin/a.kvf2
printf -- '--track0:y,0,1,0\n' > Script/t.anm2
zip -q -X -9 "$out/v2/pkg.kv2pkg.zip" Plugin/a.kvf2 Script/t.anm2
python3 - "$out" <<'PY'
import sys, zipfile, zlib
out = sys.argv[1]
def make(name, entries, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(f"{out}/{name}", "w", method) as z:
        for n, data in entries:
            z.writestr(n, data)
make("dotdot.kv2pkg.zip", [("Plugin/ok.kvf2", b"ok"), ("Plugin/../../evil.kvf2", b"evil")])
make("drive.kv2pkg.zip", [("Plugin/ok.kvf2", b"ok"), ("C:/evil.kvf2", b"evil")])
make("rooted.kv2pkg.zip", [("Plugin/ok.kvf2", b"ok"), ("/Plugin/evil.kvf2", b"evil")])
make("device.kv2pkg.zip", [("Plugin/ok.kvf2", b"ok"), ("Plugin/CON.kvf2", b"evil")])
make("bomb.kv2pkg.zip", [("Plugin/zeros.kvf2", bytes(20 << 20))])
# A stored entry whose bytes no longer match its CRC.
make("crc.kv2pkg.zip", [("Plugin/ok.kvf2", b"good bytes"), ("Plugin/bad.kvf2", b"original bytes")], zipfile.ZIP_STORED)
data = bytearray(open(f"{out}/crc.kv2pkg.zip", "rb").read())
at = data.find(b"original bytes")
data[at] ^= 0xFF
open(f"{out}/crc.kv2pkg.zip", "wb").write(bytes(data))
PY
# Pictures for the input plug-in: PPM files and their raw RGB bytes, both by ImageMagick.
mkdir -p "$out/ppm"
cd "$out/ppm"
convert -size 7x5 gradient:red-blue -fill lime -draw 'point 1,1' -depth 8 ppm:grad.ppm
convert grad.ppm -depth 8 rgb:grad.rgb
for name in tracks badtrack rgb16; do cp grad.ppm "$name.ppm"; done
convert grad.ppm -compress none ppm:ascii.ppm
