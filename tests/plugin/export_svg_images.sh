#!/usr/bin/env bash
# SVG drawings with <image> pictures (a PNG as a base64 data URI and as a file beside the drawing)
# and with preserveAspectRatio on pictures, on the root's viewBox and on a nested <svg>, drawn as
# figure objects by kelvra2-export and compared with librsvg's rendering of the same files
# (rsvg-convert, over the same black): the share of the picture lit and a PSNR bound per file.
# A picture named outside the drawing's folder is drawn by neither.
# export_svg_images.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/script_checks.sh" export_svg_images_out

mkdir -p "$out/svg"
# 80 x 40: a red square left of a blue one; 30 x 60: green over yellow.
convert -size 40x40 xc:red -size 40x40 xc:blue +append "PNG32:$out/svg/wide.png"
convert -size 30x30 xc:lime -size 30x30 xc:yellow -append "PNG32:$out/svg/tall.png"
cp "$out/svg/wide.png" "$out/outside.png"
wide=$(base64 -w0 "$out/svg/wide.png")

head='<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="200" height="200"'
write() {  # name viewBox-and-attributes body
  printf '%s %s>\n%s\n</svg>\n' "$head" "$2" "$3" >"$out/svg/$1.svg"
}
write image_data_meet 'viewBox="0 0 200 200"' \
  "<image x=\"10\" y=\"10\" width=\"180\" height=\"180\" href=\"data:image/png;base64,$wide\"/>"
write image_file_slice 'viewBox="0 0 200 200"' \
  '<image x="10" y="10" width="180" height="60" xlink:href="wide.png" preserveAspectRatio="xMidYMax slice"/>
<image x="10" y="80" width="180" height="110" href="tall.png" preserveAspectRatio="xMinYMid slice"/>'
write image_aligned 'viewBox="0 0 200 200"' \
  '<image x="0" y="0" width="200" height="100" href="tall.png" preserveAspectRatio="xMinYMax meet"/>
<image x="0" y="100" width="200" height="100" href="tall.png" preserveAspectRatio="xMaxYMin meet"/>
<image x="60" y="110" width="60" height="80" href="wide.png" preserveAspectRatio="none"/>'
write image_own_size 'viewBox="0 0 200 200"' \
  '<image x="30" y="30" href="wide.png"/>
<image x="120" y="100" href="tall.png" opacity="0.5"/>'
write image_outside 'viewBox="0 0 200 200"' \
  '<image x="0" y="0" width="200" height="200" href="../outside.png"/>
<image x="0" y="0" width="200" height="200" href="http://localhost/outside.png"/>'
shapes='<rect x="0" y="0" width="100" height="50" fill="#ff0000"/><circle cx="70" cy="25" r="20" fill="#0000ff"/>'
write root_min_meet 'viewBox="0 0 100 50" preserveAspectRatio="xMinYMin meet"' "$shapes"
write root_max_slice 'viewBox="0 0 100 50" preserveAspectRatio="xMaxYMax slice"' "$shapes"
write root_none 'viewBox="0 0 100 50" preserveAspectRatio="none"' "$shapes"
write nested_meet 'viewBox="0 0 200 200"' \
  "<svg x=\"0\" y=\"0\" width=\"200\" height=\"60\" viewBox=\"0 0 100 50\" preserveAspectRatio=\"xMaxYMid meet\">$shapes</svg>
<svg x=\"0\" y=\"100\" width=\"100\" height=\"100\" viewBox=\"0 0 100 50\" preserveAspectRatio=\"xMidYMax meet\">$shapes</svg>"

# name, lit share of librsvg's picture, PSNR bound (dB): a few dB under what is reached.
cases=(
  "image_data_meet 0.405 66"
  "image_file_slice 0.765 60"
  "image_aligned 0.370 66"
  "image_own_size 0.125 60"
  "image_outside 0.000 99"
  "root_min_meet 0.500 49"
  "root_max_slice 1.000 50"
  "root_none 1.000 46"
  "nested_meet 0.305 52"
)

lit_share() { convert "$1" -colorspace gray -threshold 5% -format '%[fx:mean]' info:; }
svg_figure_cases "$source_dir" "$build_dir" "$out/svg" "${cases[@]}"

[ "$failures" -eq 0 ] && echo "export_svg_images: all checks passed"
exit $((failures > 0))
