#!/usr/bin/env bash
# OBJ models in the forms real files take, each drawn as a model object by kelvra2-export and
# compared with a projection of its triangles made here: which pixels the faces cover, and their
# colour (the material's, or the default grey for a material no library defines). A file in
# UTF-16 is refused with a message that names the file and the encoding.
# export_models.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/script_checks.sh" export_models_out
unset KELVRA2_UNATTENDED  # each run records its boxes beside its output
winpath() { echo "Z:${1//\//\\}"; }

# Faces lie in the plane z = 0 and within 0.3 of the centre: 30 pixels at the model scale of 100.
printf 'newmtl red\nKd 1 0 0\n' >"$out/red.mtl"
printf 'newmtl blue\r\nKd 0 0 1\r\n' >"$out/blue.mtl"
square='v -0.2 -0.2 0\nv 0.2 -0.2 0\nv 0.2 0.2 0\nv -0.2 0.2 0\n'
# name, expected colour, file text (printf format)
cases=(
  "unknown_material 128,128,128 ${square}usemtl nowhere\nf 1 2 3 4\n"
  "hexagon 128,128,128 v 0.3 0 0\nv 0.15 0.26 0\nv -0.15 0.26 0\nv -0.3 0 0\nv -0.15 -0.26 0\nv 0.15 -0.26 0\nf 1 2 3 4 5 6\n"
  "library_after_faces 255,0,0 g shape\nusemtl red\n${square}f 1 2 3 4\nmtllib red.mtl\n"
  "negative_indices 128,128,128 v 9 9 0\n${square}f -4 -3 -2\nf -4 -2 -1\n"
  "number_forms 128,128,128 v -.2 -2E-1 +0\nv 0x0.3333p0 -0.2e+0 0.\nv 2.0e-1abc 0.2 0\nv -0.2 +.2 -0\nvt 0.5\nf 1/1 2/1 3/1 4/1\n"
  "no_final_newline 128,128,128 ${square}f 1 2 3 4"
  "points_lines_faces 128,128,128 ${square}p 1 2\nl 1 2 3\nf 1 2 3\nl 3 4\nf 1 3 4\np 4\n"
  "crlf_two_libraries 0,0,255 mtllib red.mtl blue.mtl\r\n${square//\\n/\\r\\n}usemtl blue\r\nf 1//1 2//1 3//1 4//1\r\nvn 0 0 1\r\n"
)

project() {  # name model-file
  printf '%s\r\n' "[project]" "version=2003200" "file=$(winpath "$out/$1.kvp2")" "display.scene=0" \
    "[scene.0]" "scene=0" "video.width=80" "video.height=64" "video.rate=30" "video.scale=1" \
    "audio.rate=44100" "output.audio=0" \
    "[0]" "layer=0" "frame=0,1" "[0.0]" "effect.name=モデルファイル" "ファイル=$(winpath "$2")" \
    "[0.1]" "effect.name=標準描画" >"$out/$1.kvp2"
}
export_run() {  # name: exports in the background, the result in name.rc/.out/.err
  wait_for_slot
  (timeout 120 "$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/$1.kvp2" \
    "$out/$1.avi" >"$out/$1.out" 2>"$out/$1.err"; echo $? >"$out/$1.rc") &
}

names=()
for c in "${cases[@]}"; do
  read -r name color text <<<"$c"
  printf "$text" >"$out/$name.obj"
  project "$name" "$out/$name.obj"
  names+=("$name")
done
# The square in UTF-16 with its byte-order mark.
printf "${square}f 1 2 3 4\n" | iconv -f UTF-8 -t UTF-16 >"$out/utf16.obj"
project utf16 "$out/utf16.obj"

n=0
for name in "${names[@]}" utf16; do
  export_run "$name"
  n=$((n + 1))
  [ $((n % 3)) -eq 0 ] && wait
done
wait

# The reference: pixels whose centre lies inside a triangle of the file, with x and y at the
# frame's centre plus 100 times the model's x and minus 100 times its y. Pixels within a pixel of
# an edge are not compared. Prints "mismatches colour-errors".
compare_frame() {  # obj ppm r,g,b
  python3 - "$@" <<'PY'
import sys
obj, ppm, rgb = sys.argv[1], sys.argv[2], [int(v) for v in sys.argv[3].split(',')]
data = open(ppm, 'rb').read()
parts = data.split(maxsplit=4)
w, h = int(parts[1]), int(parts[2])
pixels = parts[4]
verts, tris = [], []
for raw in open(obj, 'rb').read().replace(b'\r', b'').split(b'\n'):
    t = raw.split()
    if not t: continue
    if t[0] == b'v':
        verts.append(tuple(float.fromhex(x.decode()) if b'0x' in x else float(x.rstrip(b'abc').decode() or 0) for x in t[1:3]))
    elif t[0] == b'f':
        idx = [int(x.split(b'/')[0]) for x in t[1:]]
        idx = [i - 1 if i > 0 else len(verts) + i for i in idx]
        tris += [(idx[0], idx[k], idx[k + 1]) for k in range(1, len(idx) - 1)]
pts = lambda i: (w / 2 + 100 * verts[i][0], h / 2 - 100 * verts[i][1])
def side(p, a, b): return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])
def dist(p, a, b):
    l = ((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5
    return abs(side(p, a, b)) / l if l else 1e9
mismatch = colour = 0
for y in range(h):
    for x in range(w):
        p = (x + 0.5, y + 0.5)
        inside, near = False, False
        for t in tris:
            a, b, c = map(pts, t)
            s = [side(p, a, b), side(p, b, c), side(p, c, a)]
            if all(v >= 0 for v in s) or all(v <= 0 for v in s): inside = True
            if min(dist(p, a, b), dist(p, b, c), dist(p, c, a)) < 1.0: near = True
        if near: continue
        px = pixels[(y * w + x) * 3:(y * w + x) * 3 + 3]
        covered = max(px) > 16
        if covered != inside: mismatch += 1
        elif inside and max(abs(px[i] - rgb[i]) for i in range(3)) > 3: colour += 1
print(mismatch, colour)
PY
}

for c in "${cases[@]}"; do
  read -r name color text <<<"$c"
  rc=$(cat "$out/$name.rc")
  expect "$name exit code" "$rc" 0
  ffmpeg -v error -y -i "$out/$name.avi" -vframes 1 "$out/$name.ppm" || { fail "$name: no frame"; continue; }
  expect "$name pixels covered otherwise and pixels of another colour" \
    "$(compare_frame "$out/$name.obj" "$out/$name.ppm" "$color")" "0 0"
  boxes=$(cat "$out/$name.avi.messages.txt" 2>/dev/null)
  grep -qF "$name.obj" <<<"$boxes" && fail "$name: reported as not loading: $boxes"
done
# Each case draws something: the reference is not empty.
for name in unknown_material hexagon; do
  [ "$(convert "$out/$name.ppm" -format '%[fx:maxima.r>0.4?1:0]' info:)" = 1 ] || fail "$name: nothing drawn"
done

expect "utf16 exit code" "$(cat "$out/utf16.rc")" 0
boxes=$(cat "$out/utf16.avi.messages.txt" 2>/dev/null)
grep -qF "utf16.obj" <<<"$boxes" && grep -qF "unsupported text encoding" <<<"$boxes" ||
  fail "utf16: the file and its encoding are not named in: $boxes"

[ "$failures" -eq 0 ] && echo "export_models: all checks passed"
exit $((failures > 0))
