#!/usr/bin/env bash
# The colour, key and decoration filters through the whole export path of kelvra2-export: a
# project with one object per filter exports every frame; a chroma key over a green-backed
# picture shows the layer below where it keys; a border tiles its pattern from the top-left
# corner of the grown picture (or draws its colour when the pattern cannot be read); a drop
# shadow drawn as an object of its own lands in the frame beside the object.
# colour_export.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/../../plugin/script_checks.sh" colour_export_out

convert -size 48x32 xc:black -channel R -fx "i/w" -channel G -fx "j/h" -channel B -fx "floor(i/4)-2*floor(i/8)" \
  +channel -depth 8 PNG24:"$out/picture.png"
convert -size 32x24 xc:'#00ff00' -fill blue -draw "rectangle 8,6 23,17" PNG24:"$out/green.png"
convert -size 32x24 xc:red PNG24:"$out/red.png"
convert -size 8x6 xc:white PNG24:"$out/white8.png"
convert -size 40x30 xc:white PNG24:"$out/white40.png"
convert -size 10x10 xc:red PNG24:"$out/red10.png"
convert -size 3x2 xc:black -fill '#ff8000' -draw "point 0,0" -fill '#00c0ff' -draw "point 2,1" \
  -fill '#40ff40' -draw "point 1,0" PNG24:"$out/tile3x2.png"

header() {  # name width height
  printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\$1.kvp2" "display.scene=0" \
    "[scene.0]" "scene=0" "name=Root" "video.width=$2" "video.height=$3" "video.rate=30" "video.scale=1" \
    "audio.rate=44100" "output.audio=0"
}
object() {  # index, last frame, picture, filter lines (one argument each)
  local i=$1 last=$2 picture=$3
  shift 3
  printf '%s\r\n' "[$i]" "layer=$i" "frame=0,$last" "[$i.0]" "effect.name=画像ファイル" \
    "ファイル=C:\\kelvra2-test\\$picture" "[$i.1]" "effect.name=標準描画" "透明度=40.00"
  local n=2 line
  for line in "$@"; do
    case "$line" in effect.name=*) printf '%s\r\n' "[$i.$n]"; n=$((n + 1)) ;; esac
    printf '%s\r\n' "$line"
  done
}
export_frames() {  # name, expected frames
  local line
  line=$("$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/$1.kvp2" \
    "$out/$1.avi" 2>"$out/$1.log" | tr -d '\r')
  echo "$1: $line"
  case "$line" in "frames=$2 "*) ;; *) fail "$1: export line '$line'"; cat "$out/$1.log" ;; esac
  expect "$1 frames" "$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$out/$1.avi")" "$2"
  ffmpeg -v error -y -i "$out/$1.avi" -vframes 1 "$out/$1.png"
}
pixel() {  # picture x y -> r,g,b in 0..255
  convert "$out/$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# Every filter on its own layer, items away from their defaults and colours set.
{
  header all 96 64
  object 0 5 picture.png "effect.name=色調補正" "明るさ=120.00" "色相=45.00" "飽和する=0"
  object 1 5 picture.png "effect.name=単色化" "強さ=60.0" "色=ff0000" "effect.name=拡張色設定" "R=0" "G=0" "B=255"
  object 2 5 picture.png "effect.name=グラデーション" "形状=円形" "幅=20" "終了色=0000ff" "合成モード=乗算"
  object 3 5 picture.png "effect.name=特定色域変換" "変換前の色=ff0000" "変換後の色=00ff00" "境界補正=2"
  object 4 5 picture.png "effect.name=クロマキー" "基準色=00ff00" "色彩補正=1" "透過補正=1"
  object 5 5 picture.png "effect.name=カラーキー" "基準色=000000" "境界補正=3"
  object 6 5 picture.png "effect.name=ルミナンスキー" "モード=明暗部分を透過"
  object 7 5 picture.png "effect.name=エッジ抽出" "しきい値=-10.00" "輝度エッジを抽出=0"
  object 8 5 picture.png "effect.name=縁取り" "サイズ=45" "パターン画像=C:\\kelvra2-test\\tile3x2.png"
  object 9 5 picture.png "effect.name=枠線" "丸み=8" "X=-4" "パターン画像=C:\\kelvra2-test\\tile3x2.png"
  object 10 5 picture.png "effect.name=ドロップシャドウ" "影色=ff00ff"
  object 11 5 picture.png "effect.name=凸エッジ" "角度=120.00"
} >"$out/all.kvp2"
export_frames all 6

# "クロマキー" over a green-backed picture: the red layer below shows where it keyed.
{
  header chroma 32 24
  object 0 0 red.png
  object 1 0 green.png "effect.name=クロマキー" "基準色=00ff00" "境界補正=0"
} | sed 's/透明度=40.00/透明度=0.00/' >"$out/chroma.kvp2"
export_frames chroma 1
convert -size 32x24 xc:red -fill blue -draw "rectangle 8,6 23,17" PNG24:"$out/chroma_expected.png"
expect "chroma key pixels off the expected picture" \
  "$(compare -metric AE -fuzz 2% "$out/chroma.png" "$out/chroma_expected.png" null: 2>&1)" "0"

# "縁取り" with a pattern: the strips above and beside the picture, where the hard border is
# whole, hold the pattern tiled from the grown picture's top-left corner.
{
  header pattern 16 14
  object 0 0 white8.png "effect.name=縁取り" "サイズ=4" "ぼかし=0" "パターン画像=C:\\kelvra2-test\\tile3x2.png"
  object 1 0 white8.png "effect.name=縁取り" "サイズ=4" "ぼかし=0" "縁色=ff0000" \
    "パターン画像=C:\\kelvra2-test\\missing.png"
} | sed 's/透明度=40.00/透明度=0.00/' >"$out/pattern.kvp2"
# Only the first layer is compared here: hide the second by giving it frames after the first.
sed -i '/^\[1\]\r$/,/^\[1\.0\]\r$/ s/^frame=0,0\r$/frame=1,1\r/' "$out/pattern.kvp2"
export_frames pattern 2
convert -size 16x14 tile:"$out/tile3x2.png" PNG24:"$out/tiled.png"
for region in 8x3+4+1 3x6+1+4 3x6+12+4 8x3+4+10; do
  convert "$out/pattern.png" -crop "$region" +repage PNG24:"$out/got.png"
  convert "$out/tiled.png" -crop "$region" +repage PNG24:"$out/want.png"
  expect "border pattern in $region" "$(compare -metric AE -fuzz 2% "$out/got.png" "$out/want.png" null: 2>&1)" "0"
done
expect "picture inside the border" "$(pixel pattern.png 8 7)" "255,255,255"
ffmpeg -v error -y -i "$out/pattern.avi" -vf "select=eq(n\,1)" -vframes 1 "$out/missing.png"
expect "an unreadable pattern draws the colour" "$(pixel missing.png 8 2)" "255,0,0"

# "ドロップシャドウ" as an object of its own: the shadow lands in the frame at (X, Y) from the object.
{
  header shadow 40 30
  object 0 0 white40.png
  object 1 0 red10.png "effect.name=ドロップシャドウ" "X=8" "Y=6" "濃さ=100.0" "拡散=0" "影色=0000ff" \
    "影を別オブジェクトで描画=1"
} | sed 's/透明度=40.00/透明度=0.00/' >"$out/shadow.kvp2"
export_frames shadow 1
expect "the object" "$(pixel shadow.png 20 15)" "255,0,0"
expect "its shadow" "$(pixel shadow.png 30 23)" "0,0,255"
expect "the background" "$(pixel shadow.png 5 5)" "255,255,255"
expect "the object over its shadow" "$(pixel shadow.png 22 18)" "255,0,0"

[ "$failures" -eq 0 ] && echo "colour filter export checks passed"
exit $((failures > 0))
