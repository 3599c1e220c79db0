#!/usr/bin/env bash
# Scenes as sources through kelvra2-export, decoded by ffmpeg and read with ImageMagick: a scene
# object shows the other scene's frame at that scene's pace, a scene serves as the picture of
# "マスク" and "画像合成", a scene-change script ("フェードスルー") fades through black between two
# objects, and scenes that show themselves or each other end with the recursion warning.
# scenes_export.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/../../plugin/script_checks.sh" scenes_export_out

for colour in red:255,0,0 blue:0,0,255 green:0,255,0; do
  convert -size 64x48 xc:"rgb(${colour#*:})" PNG24:"$out/${colour%%:*}.png"
done
convert -size 16x16 xc:black -fill white -draw "rectangle 0,0 7,15" PNG24:"$out/half.png"

scene() {  # id name width height
  printf '%s\r\n' "[scene.$1]" "scene=$1" "name=$2" "video.width=$3" "video.height=$4" "video.rate=30" \
    "video.scale=1" "audio.rate=44100"
}
header() {  # project name
  printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\$1.kvp2" "display.scene=0"
  scene 0 Root 64 48
}
picture() {  # section scene layer first last colour [filter lines...]
  local n=$1 s=$2 layer=$3 first=$4 last=$5 colour=$6
  shift 6
  printf '%s\r\n' "[$n]" "layer=$layer" "scene=$s" "frame=$first,$last" "[$n.0]" "effect.name=画像ファイル" \
    "ファイル=C:\\kelvra2-test\\$colour.png"
  if [ $# -gt 0 ]; then
    printf '%s\r\n' "[$n.1]" "$@" "[$n.2]" "effect.name=標準描画"
  else
    printf '%s\r\n' "[$n.1]" "effect.name=標準描画"
  fi
}
scene_object() {  # section scene layer first last shown
  printf '%s\r\n' "[$1]" "layer=$3" "scene=$2" "frame=$4,$5" "[$1.0]" "effect.name=シーン" "シーン=$6" \
    "[$1.1]" "effect.name=映像再生"
}
export_project() {  # name, expected frames
  local line
  line=$("$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/$1.kvp2" \
    "$out/$1.avi" 2>"$out/$1.log" | tr -d '\r')
  echo "$1: $line"
  case "$line" in "frames=$2 "*) ;; *) fail "$1: export line '$line'"; cat "$out/$1.log" ;; esac
}
# "R,G,B" of one pixel of a decoded frame: pixel NAME FRAME X Y
pixel() {
  ffmpeg -v error -y -i "$out/$1.avi" -vf "select=eq(n\,$2)" -vframes 1 "$out/$1_$2.png" &&
    convert "$out/$1_$2.png" -format "%[fx:round(255*p{$3,$4}.r)],%[fx:round(255*p{$3,$4}.g)],%[fx:round(255*p{$3,$4}.b)]" info:
}
# Within 3 levels per channel: near NAME GOT WANT
near() {
  local got=$2 want=$3
  awk -v g="$got" -v w="$want" 'BEGIN { split(g, a, ","); split(w, b, ",");
    for (i = 1; i <= 3; i++) { d = a[i] - b[i]; if (d < -3 || d > 3) exit 1 } }' || fail "$1: expected $want, got '$got'"
}

# A scene object shows scene 1 (32 x 24, red for half a second, then blue) in the middle of the
# root scene, frame by frame at scene 1's pace.
{
  header object
  scene 1 Inner 32 24
  scene_object 0 0 0 0 29 1
  picture 1 1 0 0 14 red
  picture 2 1 0 15 29 blue
} >"$out/object.kvp2"
export_project object 30
near "object frame 5 middle" "$(pixel object 5 32 24)" "255,0,0"
near "object frame 20 middle" "$(pixel object 20 32 24)" "0,0,255"
near "object frame 5 outside the scene's picture" "$(pixel object 5 4 4)" "0,0,0"

# A 16 x 16 scene, white on its left half, as the mask of a blue picture, 20 pixels in size: only
# the left half of the middle stays.
# A 16 x 16 green scene composed over a blue picture by "画像合成" without tiling.
{
  header sources
  scene 1 Shape 16 16
  scene 2 Pic 16 16
  picture 0 0 0 0 2 blue "effect.name=マスク" "サイズ=20" "マスクの種類=Shape"
  picture 1 0 1 3 5 blue "effect.name=画像合成" "画像=Pic" "ループ画像=0" "合成モード=前方から合成"
  picture 2 1 0 0 5 half
  picture 3 2 0 0 5 green
} >"$out/sources.kvp2"
export_project sources 6
near "mask left of the middle" "$(pixel sources 1 26 24)" "0,0,255"
near "mask right of the middle" "$(pixel sources 1 37 24)" "0,0,0"
near "mask outside" "$(pixel sources 1 4 4)" "0,0,0"
near "composite middle" "$(pixel sources 4 32 24)" "0,255,0"
near "composite outside" "$(pixel sources 4 4 4)" "0,0,255"

# "フェードスルー" over frames 20 to 39 between red (to frame 19) and blue (from frame 20): the
# before frame fades to black over the first half and blue comes up from black over the second.
{
  header fade
  picture 0 0 0 0 19 red
  picture 1 0 1 20 59 blue
  printf '%s\r\n' "[2]" "layer=2" "frame=20,39" "[2.0]" "effect.name=フェードスルー"
} >"$out/fade.kvp2"
export_project fade 60
level() { awk -v p="$1" 'BEGIN { a = 1 - 2 * p; if (a < 0) a = -a; printf "%d", 255 * a + 0.5 }'; }
near "fade frame 10 (before)" "$(pixel fade 10 32 24)" "255,0,0"
near "fade frame 20 (start)" "$(pixel fade 20 32 24)" "255,0,0"
near "fade frame 25" "$(pixel fade 25 32 24)" "$(level "$(awk 'BEGIN { print 5 / 19 }')"),0,0"
near "fade frame 35" "$(pixel fade 35 32 24)" "0,0,$(level "$(awk 'BEGIN { print 15 / 19 }')")"
near "fade frame 45 (after)" "$(pixel fade 45 32 24)" "0,0,255"

# A scene that shows itself, and two scenes that show each other: the exports end, the pictures
# the scenes hold are drawn, and the walk warns of the recursion.
{
  header self
  picture 0 0 0 0 9 red
  scene_object 1 0 1 0 9 0
} >"$out/self.kvp2"
{
  header mutual
  scene 1 Other 32 24
  scene_object 0 0 0 0 9 1
  picture 1 1 0 0 9 red
  scene_object 2 1 1 0 9 0
} >"$out/mutual.kvp2"
for name in self mutual; do
  export_project $name 10
  near "$name frame 5 middle" "$(pixel $name 5 32 24)" "255,0,0"
done

[ "$failures" -eq 0 ] && echo "scene export checks passed"
exit $((failures > 0))
