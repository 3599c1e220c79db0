#!/usr/bin/env bash
# The filters through the whole export path of kelvra2-export: a project with one object per
# filter exports every frame, "ぼかし" with "サイズ固定" over a picture equals ImageMagick's
# convolution with the same box kernels, edges repeated, a picture halved by "リサイズ" equals
# ImageMagick's box halving, each within one level, and "画像合成" shows a video's frames in time.
# filters_export.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/../../plugin/script_checks.sh" filters_export_out

# A picture with edges and gradients, as large as the scene so it is drawn one-to-one.
convert -size 48x32 xc:black -channel R -fx "i/w" -channel G -fx "j/h" -channel B -fx "floor(i/4)-2*floor(i/8)" \
  +channel -depth 8 PNG24:"$out/picture.png"

header() {  # name width height
  printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\$1.kvp2" "display.scene=0" \
    "[scene.0]" "scene=0" "name=Root" "video.width=$2" "video.height=$3" "video.rate=30" "video.scale=1" \
    "audio.rate=44100" "output.audio=0"
}
object() {  # index, filter lines (one argument each)
  local i=$1
  shift
  printf '%s\r\n' "[$i]" "layer=$i" "frame=0,5" "[$i.0]" "effect.name=画像ファイル" \
    "ファイル=C:\\kelvra2-test\\picture.png" "[$i.1]" "$@" "[$i.2]" "effect.name=標準描画" "透明度=60.00"
}
export_project() {  # name, expected frames
  local line
  line=$("$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/$1.kvp2" \
    "$out/$1.avi" 2>"$out/$1.log" | tr -d '\r')
  echo "$1: $line"
  case "$line" in "frames=$2 "*) ;; *) fail "$1: export line '$line'"; cat "$out/$1.log" ;; esac
  expect "$1 frames" "$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$out/$1.avi")" "$2"
}

convert -size 40x40 xc:black -fill white -draw "circle 20,20 20,4" -depth 8 PNG24:"$out/mask.png"

# Every filter on its own layer, with items away from their defaults.
{
  header all 96 64
  object 0 "effect.name=ぼかし" "範囲=6" "縦横比=20.00" "光の強さ=10.0"
  object 1 "effect.name=境界ぼかし" "範囲=4" "透明度の境界をぼかす=1"
  object 2 "effect.name=放射ブラー" "範囲=30.00" "X=5.0"
  object 3 "effect.name=方向ブラー" "範囲=6" "角度=30.00"
  object 4 "effect.name=レンズブラー" "範囲=3" "形状=星型"
  object 5 "effect.name=モーションブラー" "間隔=1.00" "分解能=3"
  object 6 "effect.name=グロー" "拡散=8" "形状=クロス(6本)"
  object 7 "effect.name=発光" "拡散=12" "しきい値=40.0"
  object 8 "effect.name=閃光" "強さ=60.0" "合成モード=後方に合成"
  object 9 "effect.name=拡散光" "拡散=5"
  object 10 "effect.name=ライト" "拡散=4" "比率=20.0"
  object 11 "effect.name=色ずれ" "ずれ幅=3.0" "色ずれの種類=赤青B"
  object 12 "effect.name=画像合成" "X=4.0" "拡大率=50.00" "合成モード=前方から合成" "画像=C:\\kelvra2-test\\picture.png"
  object 13 "effect.name=シャープ" "強さ=120.0" "範囲=3"
  object 14 "effect.name=ノイズ除去" "しきい値=40"
  object 15 "effect.name=インターレース解除" "解除方法=二重化"
  object 16 "effect.name=ノイズ" "変化速度=20.0" "ノイズの種類=Type3"
  object 17 "effect.name=モザイク" "サイズ=5" "タイル風=1"
  object 18 "effect.name=クリッピング" "上=4" "左=6"
  object 19 "effect.name=リサイズ" "X=150.000" "補間なし=1"
  object 20 "effect.name=マスク" "サイズ=30" "ぼかし=4" "マスクの種類=C:\\kelvra2-test\\mask.png"
} >"$out/all.kvp2"
export_project all 6

# "ぼかし" 範囲 4 with サイズ固定: box passes of radius 2, twice per axis, edges repeated.
{
  header bokashi 48 32
  printf '%s\r\n' "[0]" "layer=0" "frame=0,0" "[0.0]" "effect.name=画像ファイル" \
    "ファイル=C:\\kelvra2-test\\picture.png" "[0.1]" "effect.name=ぼかし" "範囲=4" "サイズ固定=1" \
    "[0.2]" "effect.name=標準描画"
} >"$out/bokashi.kvp2"
export_project bokashi 1
ffmpeg -v error -y -i "$out/bokashi.avi" -vframes 1 "$out/bokashi.png"
row="5x1: 0.2,0.2,0.2,0.2,0.2"
column="1x5: 0.2,0.2,0.2,0.2,0.2"
convert "$out/picture.png" -virtual-pixel edge -morphology Convolve "$column" -morphology Convolve "$row" \
  -morphology Convolve "$column" -morphology Convolve "$row" -depth 8 PNG24:"$out/reference.png"
expect "bokashi pixels more than one level from ImageMagick" \
  "$(compare -metric AE -fuzz 0.4% "$out/bokashi.png" "$out/reference.png" null: 2>&1)" "0"
# The blur is not a no-op: the picture itself differs.
[ "$(compare -metric AE "$out/picture.png" "$out/reference.png" null: 2>&1)" != "0" ] || fail "reference equals the picture"

# "リサイズ" 拡大率 50 of the picture in a scene of half its size: ImageMagick's box halving.
{
  header resize 24 16
  printf '%s\r\n' "[0]" "layer=0" "frame=0,0" "[0.0]" "effect.name=画像ファイル" \
    "ファイル=C:\\kelvra2-test\\picture.png" "[0.1]" "effect.name=リサイズ" "拡大率=50.000" \
    "[0.2]" "effect.name=標準描画"
} >"$out/resize.kvp2"
export_project resize 1
ffmpeg -v error -y -i "$out/resize.avi" -vframes 1 "$out/resize.png"
convert "$out/picture.png" -scale 50% -depth 8 PNG24:"$out/halved.png"
expect "resize pixels more than one level from ImageMagick" \
  "$(compare -metric AE -fuzz 0.4% "$out/resize.png" "$out/halved.png" null: 2>&1)" "0"
# "画像合成" with a video made by ffmpeg (red, green, blue, white at 10 frames a second) tiled over
# the picture: each exported frame takes the video's frame at its time, and "ループ再生" starts the
# video again after its four frames.
bash "$(dirname "$0")/filter-media-files.sh" "$out/media"
{
  header video 48 32
  printf '%s\r\n' "[0]" "layer=0" "frame=0,13" "[0.0]" "effect.name=画像ファイル" \
    "ファイル=C:\\kelvra2-test\\picture.png" "[0.1]" "effect.name=画像合成" \
    "画像=C:\\kelvra2-test\\media\\colours.avi" "[0.2]" "effect.name=標準描画"
} >"$out/video.kvp2"
export_project video 14
for pair in 1:red 4:lime 7:blue 10:white 13:red; do
  n=${pair%%:*}
  ffmpeg -v error -y -i "$out/video.avi" -vf "select=eq(n\\,$n)" -vframes 1 "$out/video-$n.png"
  convert -size 48x32 xc:"${pair#*:}" PNG24:"$out/video-$n-want.png"
  expect "video frame $n pixels more than one level from ${pair#*:}" \
    "$(compare -metric AE -fuzz 0.4% "$out/video-$n.png" "$out/video-$n-want.png" null: 2>&1)" "0"
done

# The clipping, deforming and placement filters, and a partial filter over the picture with a
# filter object below it.
{
  header deform 96 64
  object 0 "effect.name=斜めクリッピング" "角度=30.00" "ぼかし=4" "幅=20"
  object 1 "effect.name=扇クリッピング" "基準角=20.00" "範囲角=120.00" "基準角を中央にする=1"
  object 2 "effect.name=波紋" "幅=10.0" "高さ=5.0" "波紋数=3" "波紋間隔=1"
  object 3 "effect.name=ラスター" "横幅=6" "高さ=10" "ランダム振幅=1"
  object 4 "effect.name=極座標変換" "渦巻=1.000"
  object 5 "effect.name=ディスプレイスメントマップ" "サイズ=40" "変形X=8.00"
  object 6 "effect.name=画像ループ" "横回数=2" "縦回数=2" "個別オブジェクト=1"
  object 7 "effect.name=オブジェクト分割" "横分割数=3" "縦分割数=2"
  object 8 "effect.name=振動" "周期=2" "複雑に振動=1"
  printf '%s\r\n' "[9]" "layer=9" "frame=0,5" "[9.0]" "effect.name=部分フィルタ" "サイズ=40" \
    "[9.1]" "effect.name=反転" "左右反転=1" "[10]" "layer=10" "frame=0,5" "[10.0]" "effect.name=ぼかし" "範囲=3"
} >"$out/deform.kvp2"
export_project deform 6

# "ディスプレイスメントマップ" with solid maps made by ImageMagick over the whole picture: red reads
# 4 pixels to the right, grey and transparent maps move nothing (edge pixels, whose corners read
# past the map, left out). Grey 128 is 0.502, a shift of 0.016 pixels: a few levels at sharp edges.
convert -size 16x16 xc:red PNG32:"$out/map-red.png"
convert -size 16x16 xc:"rgb(128,128,128)" PNG32:"$out/map-grey.png"
convert -size 16x16 xc:none PNG32:"$out/map-none.png"
for map in red:4:0.4 grey:0:2 none:0:0.4; do
  IFS=: read -r name shift fuzz <<<"$map"
  {
    header "displace-$name" 48 32
    printf '%s\r\n' "[0]" "layer=0" "frame=0,0" "[0.0]" "effect.name=画像ファイル" \
      "ファイル=C:\\kelvra2-test\\picture.png" "[0.1]" "effect.name=ディスプレイスメントマップ" "ぼかし=0" \
      "変形X=4.00" "マップの種類=C:\\kelvra2-test\\map-$name.png" "元のサイズに合わせる=1" "[0.2]" "effect.name=標準描画"
  } >"$out/displace-$name.kvp2"
  export_project "displace-$name" 1
  ffmpeg -v error -y -i "$out/displace-$name.avi" -vframes 1 "$out/displace-$name.png"
  convert "$out/displace-$name.png" -crop 36x26+2+2 +repage PNG24:"$out/displace-$name-got.png"
  convert "$out/picture.png" -crop 36x26+$((2 + shift))+2 +repage PNG24:"$out/displace-$name-want.png"
  expect "displace-$name pixels more than one level from the shifted picture" \
    "$(compare -metric AE -fuzz "$fuzz%" "$out/displace-$name-got.png" "$out/displace-$name-want.png" null: 2>&1)" "0"
done

# "モーションブラー" on a filter object over a white square moving right, 32 pixels over nine
# frames: each frame blends four sub-frames of the frame below into the trail, so at frame 6 the
# pixels behind the square hold a part of its white where the sharp export has black; ahead of it
# and off its path both stay black, and the frame keeps the scene's size.
convert -size 8x8 xc:white PNG24:"$out/square.png"
for kind in sharp blurred; do
  {
    header "motion-$kind" 48 32
    printf '%s\r\n' "[0]" "layer=0" "frame=0,9" "[0.0]" "effect.name=画像ファイル" \
      "ファイル=C:\\kelvra2-test\\square.png" "[0.1]" "effect.name=標準描画" "X=-16.0,16.0,直線移動,0"
    [ "$kind" = blurred ] && printf '%s\r\n' "[1]" "layer=1" "frame=0,9" "[1.0]" "effect.name=フィルタオブジェクト" \
      "[1.1]" "effect.name=モーションブラー" "間隔=2.00" "分解能=4"
  } >"$out/motion-$kind.kvp2"
  export_project "motion-$kind" 10
  ffmpeg -v error -y -i "$out/motion-$kind.avi" -vf "select=eq(n\\,6)" -vframes 1 "$out/motion-$kind.png"
  expect "motion-$kind size" "$(identify -format '%wx%h' "$out/motion-$kind.png")" "48x32"
done
level() {  # red level 0..255 at x,y of a picture
  convert "$1" -format "%[fx:round(255*p{$2,$3}.r)]" info:
}
# Frame 6 puts the square's left edge at x = 25.3 (24 - 16 + 32 * 6 / 9 - 4).
behind_sharp=$(level "$out/motion-sharp.png" 22 16)
behind=$(level "$out/motion-blurred.png" 22 16)
echo "motion blur: behind the square $behind (sharp $behind_sharp)"
[ "$behind_sharp" -le 8 ] || fail "motion-sharp: behind the square is $behind_sharp, not black"
[ "$behind" -ge 16 ] && [ "$behind" -le 240 ] || fail "motion-blurred: behind the square is $behind, not a blend"
for at in "40 16" "24 2"; do
  expect "motion-blurred level at $at" "$([ "$(level "$out/motion-blurred.png" $at)" -le 8 ] && echo black)" black
done

[ "$failures" -eq 0 ] && echo "filter export checks passed"
exit $((failures > 0))
