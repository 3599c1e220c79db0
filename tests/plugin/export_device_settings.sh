#!/usr/bin/env bash
# The GPU keys of system.conf and the "Direct3D" settings group as kelvra2-export meets them, from
# an installation of its own: "PixelFormat" decides what the effect buffers keep (a float format
# keeps colour above 1 between two filters, an 8-bit one clips it), a missing or malformed
# "ShadowBufferSize" stops the start with the settings error and its size decides how fine a
# shadow's edge is, and the group's values in the user settings file are read and written back at
# the end.
# export_device_settings.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$source_dir/tests/plugin/script_checks.sh" export_device_settings_out

inst=$out/inst
mkdir -p "$inst/data"
cp "$build_dir/bin/kelvra2-export.exe" "$build_dir"/bin/*.dll "$build_dir"/bin/*.conf "$inst/"
cp "$inst/system.conf" "$out/system.conf.shipped"

# A grey 0.4 picture lifted by 1 and lowered by 1 again, neither step clamping.
convert -size 16x16 xc:'rgb(102,102,102)' -depth 8 PNG24:"$out/grey.png"
printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\p.kvp2" "display.scene=0" \
  "[scene.0]" "scene=0" "name=Root" "video.width=16" "video.height=16" "video.rate=30" "video.scale=1" \
  "audio.rate=44100" "output.audio=0" \
  "[0]" "layer=0" "frame=0,0" "[0.0]" "effect.name=画像ファイル" "ファイル=C:\\kelvra2-test\\grey.png" \
  "[0.1]" "effect.name=標準描画" \
  "[0.2]" "effect.name=色調補正" "明るさ=200" "飽和する=0" \
  "[0.3]" "effect.name=色調補正" "明るさ=0" "飽和する=0" >"$out/p.kvp2"

# conf NAME: the shipped system.conf with the [Config] lines of stdin in place of its own keys.
conf() {
  local keys
  keys=$(cat)
  awk -v keys="$keys" '
    /^\[/ { section = $0 }
    section == "[Config]" && /^(PixelFormat|ShadowBufferSize)=/ { next }
    { print }
    $0 == "[Config]" && keys != "" { print keys }' "$out/system.conf.shipped" | sed 's/\r*$/\r/' >"$inst/system.conf"
}
# export NAME: runs the export; sets rc, line (standard output) and err (standard error).
export_run() {
  "$source_dir/cmake/wine-run.sh" "$build_dir" "$inst/kelvra2-export.exe" "$out/p.kvp2" "$out/$1.avi" \
    >"$out/$1.out" 2>"$out/$1.err"
  rc=$?
  line=$(tr -d '\r' <"$out/$1.out")
  err=$(tr -d '\r' <"$out/$1.err")
}
grey() {  # the exported frame's centre pixel, red channel
  ffmpeg -v error -y -i "$out/$1.avi" -vframes 1 "$out/$1.png" &&
    convert "$out/$1.png" -format '%[fx:int(255*p{8,8}.r+0.5)]' info:
}

printf '%s\r\n' "[Direct3D]" "OutputYUVColorRange=1" "OutputYUVColorSpace=BT.709" "[Translate]" "Language=test" \
  >"$inst/data/kelvra2.ini"
# The device warning (a device without rasterizer-ordered views, as Wine's) passes through the
# message table of the chosen language.
mkdir -p "$inst/data/Language"
printf '%s\r\n' "[Message]" "D3D ROVs not supported.\\n\\n一部の機能が正しく動作しない可能性があります=ROVs missing" \
  >"$inst/data/Language/test.kvl2"
printf 'PixelFormat=10\r\nShadowBufferSize=2048' | conf
export_run float
case "$line" in frames=1\ *) ;; *) fail "float: export line '$line' ($err)" ;; esac
expect "float format keeps the lifted grey" "$(grey float)" "102"
# (The project's moved folder asks its own question after it.)
boxes=$(tr -d '\r' <"$out/float.avi.messages.txt" 2>/dev/null)
case "$boxes" in
  *"D3D ROVs"*) fail "the device warning was shown untranslated: $boxes" ;;
  "Kelvra Tobrin2	ROVs missing"* | "Kelvra Tobrin2	プロジェクトファイルのパス"*) ;;
  *) fail "unexpected boxes: $boxes" ;;
esac
# The group wrote back what it read, and the keys it lacked at their defaults.
ini=$(tr -d '\r' <"$inst/data/kelvra2.ini")
for key in OutputYUVColorRange=1 OutputYUVColorSpace=BT.709 MultiSampleCount=8 MaxAnisotropy=16 HighDpiMode=1; do
  grep -qxF "$key" <<<"$ini" || fail "kelvra2.ini lacks $key after the run: $ini"
done

printf 'PixelFormat=28\r\nShadowBufferSize=2048' | conf
export_run unorm
case "$line" in frames=1\ *) ;; *) fail "8-bit: export line '$line' ($err)" ;; esac
expect "8-bit format clips the lifted grey" "$(grey unorm)" "0"

# A 24-pixel square 12 in front of a grey backdrop, lit from 45 degrees: its shadow falls 12 pixels
# to its left. A 4096-pixel shadow map gives that shadow a hard edge, a 256-pixel one a soft ramp.
printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\s.kvp2" "display.scene=0" \
  "[scene.0]" "scene=0" "name=Root" "video.width=96" "video.height=64" "video.rate=30" "video.scale=1" \
  "audio.rate=44100" "output.audio=0" \
  "[0]" "layer=0" "frame=0,0" "[0.0]" "effect.name=カメラ制御" \
  "[0.1]" "effect.name=並行光源(カメラ制御)" "明るさ=100" "経度=45" "影の範囲=1000" \
  "[1]" "layer=1" "frame=0,0" "[1.0]" "effect.name=図形" "図形の種類=背景" "色=808080" "[1.1]" "effect.name=標準描画" \
  "[2]" "layer=2" "frame=0,0" "[2.0]" "effect.name=図形" "図形の種類=四角形" "サイズ=24" "色=808080" \
  "[2.1]" "effect.name=標準描画" "Z=-12" >"$out/s.kvp2"
# shadow_row NAME: the red values of the exported frame's row 32, from the left edge to the square.
shadow_row() {
  ffmpeg -v error -y -i "$out/$1.avi" -vframes 1 "$out/$1.png" &&
    convert "$out/$1.png" -crop 36x1+0+32 -depth 8 txt:- | awk 'NR > 1 { split($2, c, "[(,]"); printf "%s ", c[2] }'
}
# edge_pixels ROW: how many pixels lie between the lit backdrop (the row's first) and the darkest.
edge_pixels() {
  awk '{ lit = $1; dark = lit; for (i = 1; i <= NF; i++) if ($i < dark) dark = $i
         n = 0; for (i = 1; i <= NF; i++) if ($i < lit - 8 && $i > dark + 8) n++
         print (lit - dark >= 20 ? n : "no shadow") }' <<<"$1"
}
for size in 256 4096; do
  printf 'ShadowBufferSize=%s' "$size" | conf
  "$source_dir/cmake/wine-run.sh" "$build_dir" "$inst/kelvra2-export.exe" "$out/s.kvp2" "$out/shadow$size.avi" \
    >"$out/shadow$size.out" 2>"$out/shadow$size.err"
  row=$(shadow_row "shadow$size")
  edges=$(edge_pixels "$row")
  case "$size:$edges" in
    256:[0-9]*) [ "$edges" -ge 5 ] || fail "256-pixel shadow map: a hard edge ($edges edge pixels): $row" ;;
    4096:[0-9]*) [ "$edges" -le 2 ] || fail "4096-pixel shadow map: a soft edge ($edges edge pixels): $row" ;;
    *) fail "ShadowBufferSize $size: $edges in row '$row' ($(tr -d '\r' <"$out/shadow$size.err"))" ;;
  esac
done

# Without the key, and with a value that is no number: no start, the settings error, no frame.
for value in "" "ShadowBufferSize=large"; do
  printf '%s' "$value" | conf
  export_run "shadow${value:+_bad}"
  [ "$rc" -ne 0 ] || fail "ShadowBufferSize '$value': exit code 0"
  case "$line" in frames=*) fail "ShadowBufferSize '$value': success line '$line'" ;; esac
  grep -qF "ini file parameter invalid format(int) or undefined." <<<"$err" ||
    fail "ShadowBufferSize '$value': no settings error in '$err'"
done

[ "$failures" -eq 0 ] && echo "device settings checks passed"
exit $((failures > 0))
