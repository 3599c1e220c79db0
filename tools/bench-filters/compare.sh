#!/usr/bin/env bash
# Runs kelvra2-bench-filters and times ffmpeg's box blur (radius "範囲" / 2 twice: the same support
# as "ぼかし") and Gaussian blur (sigma "範囲" / 2.5) on a 1920x1080 picture in the same run. Prints
# one line per radius with the ratios, then one each for "リサイズ" (scale, area down and bilinear
# up), "モザイク" (pixelize) and "シャープ" (unsharp); "ディスプレイスメントマップ" and "部分フィルタ"
# against displace and a masked box blur; then "色調補正" with a hue turn against ffmpeg's hue with
# eq and "クロマキー" against chromakey, on the picture in YUV with alpha.
# compare.sh [BUILD_DIR] [FRAMES] [FFMPEG_FRAMES] [ROUNDS]
#
# ffmpeg reads each picture once, raw in the filters' own format, and its loop filter hands the same
# frame on FFMPEG_FRAMES times (default 100), so neither decoding nor a format conversion is in its
# figure. ffmpeg's start-up (over a second here) is taken out by the same command without the
# filter, run in the same round; each figure is the median of ROUNDS (default 3) such differences.
set -eu -o pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
frames=${2:-10}
ffmpeg_frames=${3:-100}
rounds=${4:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size=1920x1080
# One picture, raw in pixel format $2, to file $1 (testsrc2, or a lavfi source given as $3).
raw() {
  ffmpeg -nostdin -v error -y -f lavfi -i "${3:-testsrc2=size=$size:rate=1}" -frames:v 1 -pix_fmt "$2" -f rawvideo "$1"
}
# Float RGBA as asked; Debian 12's ffmpeg 5.1 aborts in boxblur on it, so 16-bit RGBA stands in then.
format=gbrapf32le
raw "$work/picture.raw" "$format"
if ! { ffmpeg -nostdin -v quiet -f rawvideo -pix_fmt "$format" -s "$size" -i "$work/picture.raw" -vf boxblur=2:2 -f null - >/dev/null 2>&1; } 2>/dev/null; then
  format=gbrap16le
  raw "$work/picture.raw" "$format"
fi
echo "ffmpeg format=$format frames=$ffmpeg_frames rounds=$rounds"

# Microseconds for one ffmpeg run of a graph over inputs given as FILE@PIXEL_FORMAT; each input is
# read once and looped, the graph's own inputs named [i0], [i1], ...
run_us() {
  local graph=$1 args=() loops="" i=0 start end
  shift
  for input in "$@"; do
    args+=(-f rawvideo -pix_fmt "${input#*@}" -s "$size" -i "${input%@*}")
    loops+="[$i]loop=loop=-1:size=1[i$i];"
    i=$((i + 1))
  done
  start=$(date +%s%N)
  ffmpeg -nostdin -v error "${args[@]}" -frames:v "$ffmpeg_frames" -filter_complex "$loops$graph" -f null - ||
    { echo "compare.sh: ffmpeg failed on $graph" >&2; return 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
# Microseconds per frame of a graph less the first input passed on unfiltered (the others are read
# once, which the frames make small): the median of $rounds pairs, each pair run back to back.
# ffmpeg_us GRAPH INPUT...
ffmpeg_us() {
  local graph=$1 base with
  shift
  for _ in $(seq "$rounds"); do
    base=$(run_us "[i0]null" "$1")
    with=$(run_us "$graph" "$@")
    echo $(((with - base) / ffmpeg_frames))
  done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
picture="$work/picture.raw@$format"
# Milliseconds of a figure in microseconds; a filter whose median is no more than the noise of
# the run without it gives none.
ms_of() { awk -v us="$1" 'BEGIN { if (us <= 0) print "none"; else printf "%.2f", us / 1000 }'; }
ratio_of() { awk -v ms="$1" -v us="$2" 'BEGIN { if (us <= 0) print "n/a"; else printf "%.2f", ms * 1000 / us }'; }

# Message boxes of the run (the device's feature warnings) are recorded instead of waiting for a person.
bench=$(KELVRA2_UNATTENDED="$work/messages.txt" "$top/cmake/wine-run.sh" "$build" "$build/bin/kelvra2-bench-filters.exe" "$frames" | tr -d '\r')
echo "$bench"
for range in 5 50 99 100 250; do
  half=$((range / 2))
  box=$(ffmpeg_us "[i0]boxblur=luma_radius=$half:luma_power=2:chroma_radius=$half:chroma_power=2:alpha_radius=$half:alpha_power=2" "$picture")
  sigma=$(awk "BEGIN { print $range / 2.5 }")
  gauss=$(ffmpeg_us "[i0]gblur=sigma=$sigma:planes=15" "$picture")
  for fixed in 0 1; do
    ms=$(echo "$bench" | sed -n "s/.* range=$range fixed=$fixed .*ms=\([0-9.]*\).*/\1/p")
    echo "compare range=$range fixed=$fixed bokashi_ms=$ms boxblur_ms=$(ms_of "$box") gblur_ms=$(ms_of "$gauss")" \
      "ratio_boxblur=$(ratio_of "$ms" "$box") ratio_gblur=$(ratio_of "$ms" "$gauss")"
  done
done

# Filters of one picture each against the ffmpeg filter doing the same work; their own figure is
# the one without the copy of the picture each run makes.
other() {  # name, pattern of the bench line, ffmpeg filter
  local ms reference
  ms=$(echo "$bench" | sed -n "s/.*filter=$2 .* ms=\([0-9.]*\).*/\1/p")
  reference=$(ffmpeg_us "[i0]$3" "$picture")
  echo "compare filter=$1 kelvra2_ms=$ms ffmpeg_ms=$(ms_of "$reference") ratio=$(ratio_of "$ms" "$reference")"
}
other resize_half "resize size=1920x1080 zoom=50" "scale=960:540:flags=area"
other resize_double "resize size=1920x1080 zoom=200" "scale=3840:2160:flags=bilinear"
other mosaic "mosaic" "pixelize=width=12:height=12"
other sharpen "sharpen" "unsharp=11:11:0.5:11:11:0.5"
# "ディスプレイスメントマップ" against ffmpeg's displace with x and y maps of the same size, and
# "部分フィルタ" holding "ぼかし" 範囲 10 in a circle 800 across against split, boxblur and
# maskedmerge with a circle mask.
raw "$work/xmap.raw" "$format" "color=gray:size=$size,geq=lum='128+20*X/W':cb=128:cr=128"
raw "$work/ymap.raw" "$format" "color=gray:size=$size,geq=lum='128+10*Y/H':cb=128:cr=128"
raw "$work/circle.raw" "$format" "color=black:size=$size,format=gray,geq=lum='255*lte(hypot(X-W/2,Y-H/2),400)'"
displace=$(ffmpeg_us "[i0][i1][i2]displace" "$picture" "$work/xmap.raw@$format" "$work/ymap.raw@$format")
partial=$(ffmpeg_us "[i0]split[a][b];[b]boxblur=5:2:5:2:5:2[c];[a][c][i1]maskedmerge" "$picture" "$work/circle.raw@$format")
for pair in "displacement $displace" "partial $partial"; do
  set -- $pair
  ms=$(echo "$bench" | sed -n "s/.*filter=$1 .*ms=\([0-9.]*\).*/\1/p")
  echo "compare filter=$1 ms=$ms ffmpeg_ms=$(ms_of "$2") ratio=$(ratio_of "$ms" "$2")"
done
echo "$bench" | grep -E "filter=(ripple|raster|polar) " | sed 's/^bench-filters/compare/'  || true
# The colour correction and the chroma key against ffmpeg's filters of the same work, on the picture in YUV with alpha.
raw "$work/yuva.raw" yuva444p
yuva="$work/yuva.raw@yuva444p"
hue=$(ffmpeg_us "[i0]hue=h=30,eq=contrast=1.1" "$yuva")
chroma=$(ffmpeg_us "[i0]chromakey=color=0x00ff00:similarity=0.1:blend=0.05" "$yuva")
for what in "color_correction .*hue=30 $hue hue_eq" "chroma_key .*border=0 $chroma chromakey" "chroma_key .*border=1 $chroma chromakey"; do
  set -- $what
  ms=$(echo "$bench" | sed -n "s/.*filter=$1 $2 .*ms=\([0-9.]*\).*/\1/p")
  echo "compare filter=$1 ${2#.\*} ms=$ms $4_ms=$(ms_of "$3") ratio=$(ratio_of "$ms" "$3")"
done
echo "$bench" | grep "filter=border" || true
