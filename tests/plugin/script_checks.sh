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
