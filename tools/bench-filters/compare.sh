#!/usr/bin/env bash
# Runs kelvra2-bench-filters and times ffmpeg's box blur (radius "範囲" / 2 twice: the same support
# as "ぼかし") and Gaussian blur (sigma "範囲" / 2.5) on a 1920x1080 picture in the same run, less
# the same command without the filter. Prints one line per radius with the ratios, then one each
# for "リサイズ" (scale, area down and bilinear up), "モザイク" (pixelize) and "シャープ" (unsharp);
# then "色調補正" with a hue turn against ffmpeg's hue with eq and "クロマキー" against chromakey, on
# the picture in YUV with alpha, less the same command without the filters.
# compare.sh [BUILD_DIR] [FRAMES]
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
frames=${2:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=1" -frames:v 1 "$work/picture.png"
# Float RGBA as asked; Debian 12's ffmpeg 5.1 aborts in boxblur on it, so 16-bit RGBA stands in then.
format=gbrapf32le
if ! (ffmpeg -v quiet -loop 1 -i "$work/picture.png" -frames:v 1 -vf "format=$format,boxblur=2:2" -f null -) >/dev/null 2>&1; then
  format=gbrap16le
fi
echo "ffmpeg format=$format"
# Microseconds per frame of an ffmpeg filter chain on the picture in the chosen RGBA format.
ffmpeg_ms() {
  local start end
  start=$(date +%s%N)
  ffmpeg -v error -loop 1 -i "$work/picture.png" -frames:v "$frames" -vf "format=$format$1" -f null - 
  end=$(date +%s%N)
  echo $(((end - start) / 1000 / frames))  # microseconds per frame
}
base=$(ffmpeg_ms "")

# Message boxes of the run (the device's feature warnings) are recorded instead of waiting for a person.
bench=$(KELVRA2_UNATTENDED="$work/messages.txt" "$top/cmake/wine-run.sh" "$build" "$build/bin/kelvra2-bench-filters.exe" "$frames" | tr -d '\r')
echo "$bench"
for range in 5 50 99 100 250; do
  half=$((range / 2))
  box=$(ffmpeg_ms ",boxblur=luma_radius=$half:luma_power=2:chroma_radius=$half:chroma_power=2:alpha_radius=$half:alpha_power=2")
  sigma=$(awk "BEGIN { print $range / 2.5 }")
  gauss=$(ffmpeg_ms ",gblur=sigma=$sigma:planes=15")
  for fixed in 0 1; do
    ms=$(echo "$bench" | sed -n "s/.* range=$range fixed=$fixed .*ms=\([0-9.]*\).*/\1/p")
    awk -v r="$range" -v f="$fixed" -v ms="$ms" -v box="$box" -v gauss="$gauss" -v base="$base" 'BEGIN {
      b = (box - base) / 1000; g = (gauss - base) / 1000
      if (b <= 0) b = 0.001
      if (g <= 0) g = 0.001
      printf "compare range=%d fixed=%d bokashi_ms=%.2f boxblur_ms=%.2f gblur_ms=%.2f ratio_boxblur=%.2f ratio_gblur=%.2f\n",
        r, f, ms, b, g, ms / b, ms / g }'
  done
done

# Filters of one picture each against the ffmpeg filter doing the same work.
other() {  # name, pattern of the bench line, ffmpeg filter
  local ms reference
  ms=$(echo "$bench" | sed -n "s/.*filter=$2 .*ms=\([0-9.]*\).*/\1/p")
  reference=$(ffmpeg_ms ",$3")
  awk -v n="$1" -v ms="$ms" -v ref="$reference" -v base="$base" 'BEGIN {
    r = (ref - base) / 1000
    # A filter cheaper than the run-to-run noise of the format conversion gives no ratio.
    if (r <= 0) printf "compare filter=%s kelvra2_ms=%.2f ffmpeg_ms=below_noise ratio=n/a\n", n, ms
    else printf "compare filter=%s kelvra2_ms=%.2f ffmpeg_ms=%.2f ratio=%.2f\n", n, ms, r, ms / r }'
}
other resize_half "resize size=1920x1080 zoom=50" "scale=960:540:flags=area"
other resize_double "resize size=1920x1080 zoom=200" "scale=3840:2160:flags=bilinear"
other mosaic "mosaic" "pixelize=width=12:height=12"
other sharpen "sharpen" "unsharp=11:11:0.5:11:11:0.5"
# "ディスプレイスメントマップ" against ffmpeg's displace with x and y maps of the same size, and
# "部分フィルタ" holding "ぼかし" 範囲 10 in a circle 800 across against split, boxblur and
# maskedmerge with a circle mask; each less the command without the filters.
# Microseconds per frame of an ffmpeg graph over the picture and extra inputs (one -i each).
graph_ms() {
  local graph=$1 start end
  shift
  local inputs=(-loop 1 -i "$work/picture.png")
  for extra in "$@"; do inputs+=(-loop 1 -i "$extra"); done
  start=$(date +%s%N)
  ffmpeg -v error "${inputs[@]}" -frames:v "$frames" -filter_complex "$graph" -f null -
  end=$(date +%s%N)
  echo $(((end - start) / 1000 / frames))
}
ffmpeg -v error -f lavfi -i "color=gray:size=1920x1080" -vf "geq=lum='128+20*X/W':cb=128:cr=128" -frames:v 1 "$work/xmap.png"
ffmpeg -v error -f lavfi -i "color=gray:size=1920x1080" -vf "geq=lum='128+10*Y/H':cb=128:cr=128" -frames:v 1 "$work/ymap.png"
ffmpeg -v error -f lavfi -i "color=black:size=1920x1080" -vf "format=gray,geq=lum='255*lte(hypot(X-W/2,Y-H/2),400)'" \
  -frames:v 1 "$work/circle.png"
plain=$(graph_ms "[0]format=$format")
displace=$(graph_ms "[0]format=$format[a];[1]format=$format[x];[2]format=$format[y];[a][x][y]displace" \
  "$work/xmap.png" "$work/ymap.png")
partial=$(graph_ms "[0]format=$format,split[a][b];[b]boxblur=5:2:5:2:5:2[c];[1]format=$format[m];[a][c][m]maskedmerge" \
  "$work/circle.png")
for pair in "displacement $displace $plain" "partial $partial $plain"; do
  set -- $pair
  ms=$(echo "$bench" | sed -n "s/.*filter=$1 .*ms=\([0-9.]*\).*/\1/p")
  awk -v name="$1" -v ms="$ms" -v f="$2" -v base="$3" 'BEGIN {
    r = (f - base) / 1000; if (r <= 0) r = 0.001
    printf "compare filter=%s ms=%.2f ffmpeg_ms=%.2f ratio=%.2f\n", name, ms, r, ms / r }'
done
echo "$bench" | grep -E "filter=(ripple|raster|polar) " | sed 's/^bench-filters/compare/'
# The colour correction and the chroma key against ffmpeg's filters of the same work.
format=yuva444p
base=$(ffmpeg_ms "")
hue=$(ffmpeg_ms ",hue=h=30,eq=contrast=1.1")
chroma=$(ffmpeg_ms ",chromakey=color=0x00ff00:similarity=0.1:blend=0.05")
for what in "color_correction .*hue=30 $hue hue_eq" "chroma_key .*border=0 $chroma chromakey" "chroma_key .*border=1 $chroma chromakey"; do
  set -- $what
  ms=$(echo "$bench" | sed -n "s/.*filter=$1 $2 .*ms=\([0-9.]*\).*/\1/p")
  awk -v name="$1" -v which="$2" -v ms="$ms" -v other="$3" -v base="$base" -v label="$4" 'BEGIN {
    o = (other - base) / 1000
    if (o <= 0) o = 0.001
    sub(/^\.\*/, "", which)
    printf "compare filter=%s %s ms=%.2f %s_ms=%.2f ratio=%.2f\n", name, which, ms, label, o, ms / o }'
done
echo "$bench" | grep "filter=border"
