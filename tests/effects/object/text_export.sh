#!/usr/bin/env bash
# Text objects through the whole export path of kelvra2-export, in the box test font (every
# character the box (100,0)-(500,600) of a 1000-unit em, advance 600, ascent 800): at 40 px a
# character is 24 wide, its ink x 4..19 and y 8..31 of a 40-pixel line. The frames, read by ffmpeg,
# match ImageMagick's drawing of the same boxes, bands and shadows.
# text_export.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/../../plugin/script_checks.sh" text_export_out

# 128 x 96 at 30 fps: the centre (64, 48) is the objects' origin.
text_object() {  # index, X, Y, text, decoration, text colour, decoration colour
  printf '%s\r\n' "[$1]" "layer=$1" "frame=0,4" "[$1.0]" "effect.name=テキスト" "サイズ=40" "表示速度=10" \
    "フォント=Kelvra Box" "文字色=$6" "影・縁色=$7" "文字装飾=$5" "文字揃え=左寄せ[上]" "テキスト=$4" \
    "[$1.1]" "effect.name=標準描画" "X=$2" "Y=$3"
}
{
  printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\text.kvp2" "display.scene=0" \
    "[scene.0]" "scene=0" "name=Root" "video.width=128" "video.height=96" "video.rate=30" "video.scale=1" \
    "audio.rate=44100" "output.audio=0"
  # Box corner (16, 12): "A" from a script block, a 6-pixel blue band; the tag turns "B" red on
  # green. At 10 characters a second "B" is shown from 0.1 s (frame 3) on.
  text_object 0 -48.00 -36.00 '<?="A"?><#ff0000,00ff00>B' 縁取り文字 ffffff 0000ff
  # Box corner (16, 52): "C" with a yellow shadow 2 pixels (0.05 of the size) down and right.
  text_object 1 -48.00 4.00 'C' 影付き文字 ffffff ffff00
} >"$out/text.kvp2"

line=$("$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/text.kvp2" \
  "$out/text.avi" 2>"$out/text.log" | tr -d '\r')
echo "text: $line"
case "$line" in "frames=5 "*) ;; *) fail "export line '$line'"; cat "$out/text.log" ;; esac
expect "frames" "$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,width,height \
  -of csv=p=0 "$out/text.avi")" "128,96,5"

# A band of 6 pixels centred on the box's edge with round joins, the fill over it.
outlined() {  # left top fill band
  local x=$1 y=$2
  echo "-fill $4 -draw 'roundrectangle $((x + 1)),$((y + 5)) $((x + 22)),$((y + 34)) 3,3'" \
    "-fill $3 -draw 'rectangle $((x + 4)),$((y + 8)) $((x + 19)),$((y + 31))'"
}
shadowed() {  # left top fill shadow
  local x=$1 y=$2
  echo "-fill $4 -draw 'rectangle $((x + 6)),$((y + 10)) $((x + 21)),$((y + 33))'" \
    "-fill $3 -draw 'rectangle $((x + 4)),$((y + 8)) $((x + 19)),$((y + 31))'"
}
reference() {  # name, drawing commands
  eval "convert -size 128x96 xc:black $2 -depth 8 PNG24:\"$out/$1-reference.png\""
}
check() {  # frame, reference name, outlined characters
  ffmpeg -v error -y -i "$out/text.avi" -vf "select=eq(n\\,$1)" -vframes 1 "$out/frame$1.png"
  # Wine's Direct2D strokes with mitred joins whatever the style asks: the outer pixels of each
  # round corner (5 of them) are filled there. Every other pixel matches within 2%.
  local differing allowed=$(($3 * 4 * 5))
  differing=$(compare -metric AE -fuzz 2% "$out/frame$1.png" "$out/$2-reference.png" null: 2>&1)
  echo "frame $1: $differing pixels differ from ImageMagick's $2 (at most $allowed)"
  [ "${differing%%.*}" -le "$allowed" ] 2>/dev/null || fail "frame $1: $differing pixels differ from ImageMagick's $2"
}
reference first "$(outlined 16 12 white blue) $(shadowed 16 52 white yellow)"
reference second "$(outlined 16 12 white blue) $(outlined 40 12 red lime) $(shadowed 16 52 white yellow)"
check 0 first 1
check 4 second 2
# The second character is not a trivial match: the first frame lacks it.
[ "$(compare -metric AE "$out/first-reference.png" "$out/second-reference.png" null: 2>&1)" != "0" ] ||
  fail "references equal"

# Colour glyphs kept as pictures. Box corner (16, 12): U+1F600 of Noto Color Emoji (PNG bitmap
# strikes, no outlines) at 40 px, a 50 x 47 box; box corner (16, 52): "P", a green PNG of the sbix
# table, and "S", a blue rectangle of the SVG table, of the box font's test sibling "Kelvra Picture",
# each over its box's ink.
text_object_in() {  # font, then as text_object
  text_object "${@:2}" | sed "s/^フォント=Kelvra Box/フォント=$1/"
}
{
  printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\emoji.kvp2" "display.scene=0" \
    "[scene.0]" "scene=0" "name=Root" "video.width=128" "video.height=96" "video.rate=30" "video.scale=1" \
    "audio.rate=44100" "output.audio=0"
  text_object_in "Noto Color Emoji" 0 -48.00 -36.00 '😀' 標準文字 ffffff 000000
  text_object_in "Kelvra Picture" 1 -48.00 4.00 'PS' 縁取り文字 ffffff ff00ff
} >"$out/emoji.kvp2"
line=$("$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/emoji.kvp2" \
  "$out/emoji.avi" 2>"$out/emoji.log" | tr -d '\r')
echo "emoji: $line"
case "$line" in "frames=5 "*) ;; *) fail "export line '$line'"; cat "$out/emoji.log" ;; esac
# Frame 4: both pictures are shown (10 characters a second).
ffmpeg -v error -y -i "$out/emoji.avi" -vf "select=eq(n\\,4)" -vframes 1 "$out/emoji.png"
# Saturated pixels (HSL saturation above a half, lightness between 0.2 and 0.9) of a picture.
saturated() {  # ImageMagick options before the count
  convert "$out/emoji.png" "$@" -colorspace HSL -fx "(g > 0.5 && b > 0.2 && b < 0.9) ? 1 : 0" \
    -format "%[fx:round(mean.r * w * h)]" info:
}
inside=$(saturated -crop 50x47+16+12)
rgb=$(convert "$out/emoji.png" -crop 50x47+16+12 -format "%[fx:round(255*mean.r)] %[fx:round(255*mean.g)] %[fx:round(255*mean.b)]" info:)
echo "emoji: $inside saturated pixels in its box, box mean $rgb"
[ "$inside" -ge 700 ] 2>/dev/null || fail "emoji: $inside saturated pixels in its box (at least 700 of 2350)"
read -r r g b <<<"$rgb"
[ "$r" -gt $((b + 40)) ] && [ "$g" -gt $((b + 20)) ] || fail "emoji: box mean $rgb is not yellow"
# The two pictures match ImageMagick's rectangles without the magenta outline band. The glyph
# metrics of a font with pictures are read from its own tables, where the ink is taken to reach
# the ascent: the band's 4-pixel margin then lies above the line, and the pictures 4 pixels lower
# than the box font's ink.
# Rows 60 on, below the emoji.
convert "$out/emoji.png" -crop 128x36+0+60 +repage "$out/pictures.png"
convert -size 128x36 xc:black -fill lime -draw "rectangle 20,4 35,27" -fill blue -draw "rectangle 44,4 59,27" \
  -depth 8 "PNG24:$out/pictures-reference.png"
differing=$(compare -metric AE -fuzz 2% "$out/pictures.png" "$out/pictures-reference.png" null: 2>&1)
echo "pictures: $differing pixels differ from ImageMagick's rectangles (at most 16)"
[ "${differing%%.*}" -le 16 ] 2>/dev/null || fail "pictures: $differing pixels differ from ImageMagick's rectangles"
expect "saturated pixels outside the emoji and the pictures" \
  "$(saturated -fill black -draw "rectangle 16,12 65,58" -draw "rectangle 16,60 127,95")" 0

[ "$failures" -eq 0 ] && echo "text export checks passed"
exit $((failures > 0))
