# What the test scripts of this folder share: `source script_checks.sh NAME` empties the output
# folder $PWD/NAME into $out and gives the failure count with fail and expect.
out=$PWD/$1
rm -rf "$out" && mkdir -p "$out"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() { [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"; }
# Waits until fewer background runs than cores are going: runs started all at once on a small
# machine would each get too small a share of it to finish inside their time limit.
wait_for_slot() {
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n; done
}
# librsvg's rendering of an SVG file at SIZE x SIZE over black: rsvg_reference FILE SIZE PNG
rsvg_reference() {
  rsvg-convert -w "$2" -h "$2" "$1" -o "$3.rsvg.png"
  convert "$3.rsvg.png" -background black -flatten -depth 8 "PNG24:$3"
}
# The PSNR of a picture against its reference, printed and failed below the bound (dB):
# psnr_at_least NAME PICTURE REFERENCE BOUND [TEXT printed before it]
psnr_at_least() {
  local psnr
  psnr=$(compare -metric PSNR "$2" "$3" null: 2>&1 | cut -d' ' -f1)
  echo "$1: ${5:+$5, }PSNR $psnr dB (bound $4)"
  awk -v p="$psnr" -v b="$4" 'BEGIN { exit !(p == "inf" || p + 0 >= b) }' ||
    fail "$1: PSNR $psnr dB against librsvg, below $4"
}
# A 200 x 200 project of one white figure drawn from an SVG file, exported by kelvra2-export in the
# background into $out/NAME.avi (with .out, .err and the exit code in .rc):
# svg_figure_export SOURCE_DIR BUILD_DIR NAME SVG
svg_figure_export() {
  local win_svg win_project
  win_svg="Z:${4//\//\\}"
  win_project="Z:${out//\//\\}\\$3.kvp2"
  wait_for_slot
  printf '%s\r\n' "[project]" "version=2003200" "file=$win_project" "display.scene=0" \
    "[scene.0]" "scene=0" "video.width=200" "video.height=200" "video.rate=30" "video.scale=1" \
    "audio.rate=44100" "output.audio=0" \
    "[0]" "layer=0" "frame=0,1" "[0.0]" "effect.name=図形" "図形の種類=$win_svg" "サイズ=200" "色=ffffff" \
    "[0.1]" "effect.name=標準描画" >"$out/$3.kvp2"
  (timeout 120 "$1/cmake/wine-run.sh" "$2" "$2/bin/kelvra2-export.exe" "$out/$3.kvp2" \
    "$out/$3.avi" >"$out/$3.out" 2>"$out/$3.err"; echo $? >"$out/$3.rc") &
}
# The first frame of such an export against librsvg's rendering of the file: the lit share (by the
# caller's lit_share PNG) within 0.02 of librsvg's, librsvg's within 0.01 of LIT, and the PSNR bound:
# svg_figure_compare NAME SVG LIT BOUND
svg_figure_compare() {
  local ours theirs
  expect "$1 exit code" "$(cat "$out/$1.rc")" 0
  ffmpeg -v error -y -i "$out/$1.avi" -vframes 1 "$out/$1.png" || { fail "$1: no frame"; return; }
  rsvg_reference "$2" 200 "$out/$1-reference.png"
  ours=$(lit_share "$out/$1.png")
  theirs=$(lit_share "$out/$1-reference.png")
  awk -v a="$ours" -v b="$theirs" -v l="$3" 'BEGIN { d = a - b; e = b - l; exit !(d < 0.02 && d > -0.02 && e < 0.01 && e > -0.01) }' ||
    fail "$1: lit $ours where librsvg lights $theirs"
  psnr_at_least "$1" "$out/$1.png" "$out/$1-reference.png" "$4" "lit $ours (librsvg $theirs, listed $3)"
}
# Every case "NAME LIT BOUND" drawn from DIR/NAME.svg, the exports side by side, then compared:
# svg_figure_cases SOURCE_DIR BUILD_DIR DIR CASE...
svg_figure_cases() {
  local entry name lit bound
  for entry in "${@:4}"; do
    read -r name lit bound <<<"$entry"
    svg_figure_export "$1" "$2" "$name" "$3/$name.svg"
  done
  wait
  for entry in "${@:4}"; do
    read -r name lit bound <<<"$entry"
    svg_figure_compare "$name" "$3/$name.svg" "$lit" "$bound"
  done
}
