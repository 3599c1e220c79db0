#!/usr/bin/env bash
# Runs kelvra2-bench-filters and times ffmpeg's box blur (radius "範囲" / 2 twice: the same support
# as "ぼかし") and Gaussian blur (sigma "範囲" / 2.5) on a 1920x1080 picture in the same run, less
# the same command without the filter. Prints one line per radius with the ratios; then "色調補正"
# with a hue turn against ffmpeg's hue with eq and "クロマキー" against chromakey, on the picture in
# YUV with alpha, less the same command without the filters.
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
