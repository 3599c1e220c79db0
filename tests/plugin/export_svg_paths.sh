#!/usr/bin/env bash
# SVG paths with detail finer than a pixel and with many points, drawn as figure objects by
# kelvra2-export and compared with librsvg's rendering of the same files (rsvg-convert, over the
# same black): the share of the picture lit and a PSNR bound per file. Zigzags of 20, 200 and
# 2,000 teeth across 200 pixels (the last has more points than the platform fills itself), and two
# rings of 1,200 points in one path under each fill rule (the even-odd ring has its hole), and the
# even-odd rings filled and stroked in yellow, and stroked in dashes alone.
# export_svg_paths.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/script_checks.sh" export_svg_paths_out

python3 - "$out" <<'PY'
import math, sys
out = sys.argv[1]
head = '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">'
def write(name, body):
    with open(f"{out}/{name}.svg", "w") as f:
        f.write(head + body + "</svg>\n")
for n in (20, 200, 2000):
    teeth = " ".join(f"L{(i + 0.5) * 200 / n:g},0 L{(i + 1) * 200 / n:g},200" for i in range(n))
    write(f"zigzag{n}", f'<path fill="white" d="M0,200 {teeth} Z"/>')
def ring(radius, points):
    return "M" + " L".join(f"{100 + radius * math.cos(2 * math.pi * k / points):.3f},"
                           f"{100 + radius * math.sin(2 * math.pi * k / points):.3f}" for k in range(points)) + " Z"
for rule in ("evenodd", "nonzero"):
    write(f"rings_{rule}", f'<path fill="white" fill-rule="{rule}" d="{ring(90, 600)} {ring(50, 600)}"/>')
write("rings_stroked", f'<path fill="white" fill-rule="evenodd" stroke="rgb(255,200,0)" stroke-width="6" '
                       f'd="{ring(90, 600)} {ring(50, 600)}"/>')
write("rings_dashed", f'<path fill="white" fill-rule="evenodd" stroke="rgb(255,200,0)" stroke-width="6" '
                      f'stroke-dasharray="8 4" fill-opacity="0" d="{ring(90, 600)} {ring(50, 600)}"/>')
PY

# name, lit share of librsvg's picture, PSNR bound (dB): a few dB under what is reached.
cases=(
  "zigzag20 0.500 36"
  "zigzag200 0.500 20"
  "zigzag2000 0.501 15"
  "rings_evenodd 0.440 45"
  "rings_nonzero 0.636 45"
  "rings_stroked 0.476 53"
  "rings_dashed 0.068 51"
)

lit_share() { convert "$1" -colorspace gray -format '%[fx:mean]' info:; }
svg_figure_cases "$source_dir" "$build_dir" "$out" "${cases[@]}"

[ "$failures" -eq 0 ] && echo "export_svg_paths: all checks passed"
exit $((failures > 0))
