#!/usr/bin/env bash
# Exports with sound through kelvra2-export: audio and video file objects mixed by the audio
# render worker, read back with ffprobe, ffmpeg and sox. A plain 16-bit object at the scene rate
# comes back bit-exact; speed, reverse, fades, layer balance and volume are checked by sox stat
# per channel and second.
# export_audio.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
out=$PWD/export_audio_out
rm -rf "$out" && mkdir -p "$out"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() { [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"; }
# expect_near NAME VALUE TARGET TOLERANCE
expect_near() {
  awk -v v="$2" -v t="$3" -v d="$4" 'BEGIN { exit !(v != "" && v - t <= d && t - v <= d) }' ||
    fail "$1: expected $3 ± $4, got '$2'"
}
# stat FILE START SECONDS CHANNEL FIELD: a field of sox stat over a span of one channel.
stat() {
  sox "$1" -n trim "$2" "$3" remix "$4" stat 2>&1 | awk -v f="$5" 'index($0, f) == 1 { print $NF }'
}

sox -n -r 48000 -b 16 -c 2 "$out/a48.wav" synth 2 sine 440 sine 660 gain -6
sox -n -r 44100 -b 16 -c 2 "$out/b44.wav" synth 3 sine 300 gain -6
ffmpeg -v error -f lavfi -i "testsrc=size=64x36:rate=30:duration=2" -f lavfi -i "sine=frequency=1000:sample_rate=48000:duration=2" \
  -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le -ac 2 "$out/clip.avi"

# write_project NAME LAST_FRAME then object lines as "layer,start,end,input,extra-keys|filter..."
header() {
  printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\$1.kvp2" "display.scene=0" \
    "[scene.0]" "scene=0" "name=Root" "video.width=64" "video.height=36" "video.rate=30" "video.scale=1" \
    "audio.rate=48000" "output.audio=1"
}
# audio_object N LAYER START END FILE [KEY=VALUE ...] -- [FILTER SECTION LINES ...]
audio_object() {
  local n=$1 layer=$2 start=$3 end=$4 file=$5
  shift 5
  printf '%s\r\n' "[$n]" "layer=$layer" "frame=$start,$end" "[$n.0]" "effect.name=音声ファイル" \
    "ファイル=C:\\kelvra2-test\\$file"
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do printf '%s\r\n' "$1"; shift; done
  printf '%s\r\n' "[$n.1]" "effect.name=音声再生"
  [ $# -gt 0 ] && shift
  local k=2
  for filter in "$@"; do
    printf '%s\r\n' "[$n.$k]"
    tr '|' '\n' <<<"$filter" | sed 's/$/\r/'
    k=$((k + 1))
  done
}

{ header plain; audio_object 0 0 0 59 a48.wav; } >"$out/plain.kvp2"
{ header mix; printf '%s\r\n' "[layer.0]" "layer=0" "balance=100" "[layer.1]" "layer=1" "volume=50"
  audio_object 0 0 0 29 a48.wav
  audio_object 1 1 30 59 b44.wav "再生速度=-100"; } >"$out/mix.kvp2"
{ header speed; audio_object 0 0 0 59 b44.wav "再生速度=200"; } >"$out/speed.kvp2"
{ header fade; audio_object 0 0 0 59 a48.wav -- "effect.name=音量フェード|イン=1|アウト=0"; } >"$out/fade.kvp2"
{ header fadeout; audio_object 0 0 0 59 a48.wav -- "effect.name=音量フェード|イン=0|アウト=1"; } >"$out/fadeout.kvp2"
# Mixing to one channel, a third of the time each: left into both, right into both, their sum.
{ header mono; audio_object 0 0 0 19 a48.wav -- "effect.name=モノラル化|比率=-100"
  audio_object 1 0 20 39 a48.wav -- "effect.name=モノラル化|比率=100"
  audio_object 2 0 40 59 a48.wav -- "effect.name=モノラル化|比率=0"; } >"$out/mono.kvp2"
# Volume and balance, a third of the time each: balance 50 (left at half), -50 (right at half),
# then volume 0.
{ header volume; audio_object 0 0 0 19 a48.wav -- "effect.name=音量調整|左右=50"
  audio_object 1 0 20 39 a48.wav -- "effect.name=音量調整|左右=-50"
  audio_object 2 0 40 59 a48.wav -- "effect.name=音量調整|音量=0"; } >"$out/volume.kvp2"
# Mixing a one-channel sound to one channel: its single channel stands for left and right, so
# ratio 0 doubles it and ratio 100 keeps it.
sox -n -r 48000 -b 16 -c 1 "$out/m48.wav" synth 2 sine 440 gain -12
{ header mono1; audio_object 0 0 0 29 m48.wav -- "effect.name=モノラル化|比率=0"
  audio_object 1 0 30 59 m48.wav -- "effect.name=モノラル化|比率=100"; } >"$out/mono1.kvp2"
{ header movie; printf '%s\r\n' "[0]" "layer=0" "frame=0,59" "[0.0]" "effect.name=動画ファイル" \
    "ファイル=C:\\kelvra2-test\\clip.avi" "[0.1]" "effect.name=映像再生"; } >"$out/movie.kvp2"
# A scene object plays the sound of scene 1, which also shows itself (a recursion the walk stops).
{ header scene; printf '%s\r\n' "[scene.1]" "scene=1" "name=Inner" "video.width=64" "video.height=36" \
    "video.rate=30" "video.scale=1" "audio.rate=48000"
  printf '%s\r\n' "[0]" "layer=0" "frame=0,59" "[0.0]" "effect.name=シーン" "シーン=1" "[0.1]" "effect.name=映像再生"
  audio_object 1 0 0 59 a48.wav | sed "1a scene=1$(printf '\r')"
  printf '%s\r\n' "[2]" "layer=1" "scene=1" "frame=0,59" "[2.0]" "effect.name=シーン" "シーン=1" "[2.1]" \
    "effect.name=映像再生"; } >"$out/scene.kvp2"

# A group audio control at half volume, balance 100, over the layer below it.
{ header groupaudio; printf '%s\r\n' "[0]" "layer=0" "frame=0,59" "[0.0]" "effect.name=グループ制御(音声)" "音量=50" \
    "左右=100"
  audio_object 1 1 0 59 a48.wav; } >"$out/groupaudio.kvp2"
# A filter object halves everything mixed above it.
{ header filteraudio; audio_object 0 0 0 59 a48.wav
  printf '%s\r\n' "[1]" "layer=1" "frame=0,59" "[1.0]" "effect.name=フィルタオブジェクト" "[1.1]" \
    "effect.name=音量調整" "音量=50"; } >"$out/filteraudio.kvp2"
# A time control held at its last frame plays the one-frame object of the layer below, which
# lies only there, on every frame.
{ header timeaudio; printf '%s\r\n' "[0]" "layer=0" "frame=0,59" "[0.0]" "effect.name=時間制御(オブジェクト)" "位置=100"
  audio_object 1 1 59 59 a48.wav; } >"$out/timeaudio.kvp2"
# An audio buffer object plays the mix above it at half volume in its place.
{ header audiobuffer; audio_object 0 0 0 59 a48.wav
  printf '%s\r\n' "[1]" "layer=1" "frame=0,59" "[1.0]" "effect.name=オーディオバッファ" "[1.1]" \
    "effect.name=音声再生" "音量=50"; } >"$out/audiobuffer.kvp2"

for name in plain mix speed fade fadeout mono volume mono1 movie scene groupaudio filteraudio timeaudio audiobuffer; do
  line=$("$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/$name.kvp2" \
    "$out/$name.avi" 2>"$out/$name.log" | tr -d '\r')
  echo "$name: $line"
  case "$line" in frames=60\ *) ;; *) fail "$name: export line '$line'"; cat "$out/$name.log" ;; esac
  ffmpeg -v error -y -i "$out/$name.avi" -map 0:a "$out/$name.wav" || fail "$name: no audio stream"
  expect "$name samples" "$(soxi -s "$out/$name.wav" 2>/dev/null)" "96000"
done

# A plain object at the scene rate is the file itself.
expect "plain audio" "$(sox "$out/plain.wav" -t s16 - | md5sum)" "$(sox "$out/a48.wav" -t s16 - | md5sum)"

expect "scene audio" "$(sox "$out/scene.wav" -t s16 - | md5sum)" "$(sox "$out/a48.wav" -t s16 - | md5sum)"

# Layer 0 balance 100: left silent, right the 660 Hz tone; layer 1 volume 50 plays b44 reversed.
expect_near "mix 0s left RMS" "$(stat "$out/mix.wav" 0 1 1 'RMS     amplitude')" 0 0.0001
expect_near "mix 0s right RMS" "$(stat "$out/mix.wav" 0 1 2 'RMS     amplitude')" 0.354 0.01
expect_near "mix 1s left RMS" "$(stat "$out/mix.wav" 1 1 1 'RMS     amplitude')" 0.177 0.01
expect_near "mix 1s frequency" "$(stat "$out/mix.wav" 1 1 1 'Rough   frequency')" 300 15
# Double speed doubles the pitch, resampled from 44.1 kHz.
expect_near "speed frequency" "$(stat "$out/speed.wav" 0 1 1 'Rough   frequency')" 600 20
expect_near "speed RMS" "$(stat "$out/speed.wav" 0 1 2 'RMS     amplitude')" 0.354 0.01
# A one-second linear fade-in: a sine's RMS over the ramp is 1/sqrt(3) of the full one.
expect_near "fade 0s RMS" "$(stat "$out/fade.wav" 0 1 1 'RMS     amplitude')" 0.204 0.01
expect_near "fade 1s RMS" "$(stat "$out/fade.wav" 1 1 1 'RMS     amplitude')" 0.354 0.01
# A one-second fade-out reaching 0 at the start of the last frame (1.9667 s): full for the first
# second, then a ramp whose RMS is 0.354 x sqrt(0.9667^3 / 3), and a silent last frame.
expect_near "fadeout 0s RMS" "$(stat "$out/fadeout.wav" 0 0.9 1 'RMS     amplitude')" 0.354 0.01
expect_near "fadeout 1s RMS" "$(stat "$out/fadeout.wav" 1 1 1 'RMS     amplitude')" 0.194 0.01
expect_near "fadeout last frame" "$(stat "$out/fadeout.wav" 94400s 1600s 2 'Maximum amplitude')" 0 0.002
# Mono: both channels carry the left tone (440 Hz), then the right (660 Hz), then their sum.
for ch in 1 2; do
  expect_near "mono left ch$ch frequency" "$(stat "$out/mono.wav" 0.05 0.5 $ch 'Rough   frequency')" 440 15
  expect_near "mono left ch$ch RMS" "$(stat "$out/mono.wav" 0.05 0.5 $ch 'RMS     amplitude')" 0.354 0.01
  expect_near "mono right ch$ch frequency" "$(stat "$out/mono.wav" 0.72 0.5 $ch 'Rough   frequency')" 660 20
  expect_near "mono sum ch$ch RMS" "$(stat "$out/mono.wav" 1.4 0.5 $ch 'RMS     amplitude')" 0.5 0.015
done
# Balance 50 halves the left, -50 the right; volume 0 is silence. The one-channel tone (RMS
# 0.177) doubled on both channels, then as it is. Rows: file, start, seconds, channel, field, value.
while read -r name start length ch field value; do
  label="RMS     amplitude"
  [ "$field" = Maximum ] && label="Maximum amplitude"
  expect_near "$name ${start}s ch$ch $field" "$(stat "$out/$name.wav" "$start" "$length" "$ch" "$label")" "$value" 0.01
done <<'ROWS'
volume 0.05 0.5 1 RMS 0.177
volume 0.05 0.5 2 RMS 0.354
volume 0.72 0.5 1 RMS 0.354
volume 0.72 0.5 2 RMS 0.177
volume 1.4 0.5 1 Maximum 0
volume 1.4 0.5 2 Maximum 0
mono1 0.05 0.9 1 RMS 0.354
mono1 0.05 0.9 2 RMS 0.354
mono1 1.05 0.9 1 RMS 0.177
mono1 1.05 0.9 2 RMS 0.177
ROWS
# A video object plays its sound and shows its frames.
expect_near "movie frequency" "$(stat "$out/movie.wav" 0 1 1 'Rough   frequency')" 1000 20
for frame in 0 45; do
  ffmpeg -v error -y -i "$out/movie.avi" -vf "select=eq(n\,$frame)" -vframes 1 "$out/movie_$frame.png"
  ffmpeg -v error -y -i "$out/clip.avi" -vf "select=eq(n\,$frame)" -vframes 1 "$out/clip_$frame.png"
  expect "movie frame $frame pixels differing" "$(compare -metric AE -fuzz 1% "$out/movie_$frame.png" "$out/clip_$frame.png" null: 2>&1)" "0"
done

# Group audio: left silent, right at half the 660 Hz tone; the filter object halves both.
expect_near "groupaudio left RMS" "$(stat "$out/groupaudio.wav" 0 1 1 'RMS     amplitude')" 0 0.0001
expect_near "groupaudio right RMS" "$(stat "$out/groupaudio.wav" 0 1 2 'RMS     amplitude')" 0.177 0.01
expect_near "filteraudio left RMS" "$(stat "$out/filteraudio.wav" 0 1 1 'RMS     amplitude')" 0.177 0.01
expect_near "filteraudio right RMS" "$(stat "$out/filteraudio.wav" 1 1 2 'RMS     amplitude')" 0.177 0.01
expect_near "audiobuffer left RMS" "$(stat "$out/audiobuffer.wav" 0 1 1 'RMS     amplitude')" 0.177 0.01
# Each frame plays the object's first frame of sound, at frame 59: never silent.
expect_near "timeaudio 0s RMS" "$(stat "$out/timeaudio.wav" 0 1 1 'RMS     amplitude')" 0.354 0.02

# A script reads the scene's own mix of its frame (obj.getaudio with "audiobuffer"): the louder
# of 100 samples (left + right, x 32768) over 65536 sets the opacity of a white picture: the two
# tones of a48.wav (0.5 each, starting at phase 0) peak at 0.955 there, so the picture is drawn
# at 0.478 (grey 122), and a silent scene draws nothing. Asking for no samples gives nothing,
# and the count and rate come first.
convert -size 64x36 xc:white -depth 8 PNG24:"$out/white.png"
mix_script='local n, rate, v = obj.getaudio(nil, "audiobuffer", "pcm", 100) local m = 0 for i = 1, (n or 0) do m = math.max(m, math.abs(v[i])) end if n ~= 100 or rate ~= 48000 or select("#", obj.getaudio(nil, "audiobuffer", "pcm", 0)) ~= 0 then m = 0 end obj.alpha = m / 65536'
for name in scriptmix scriptsilent; do
  { header "$name"; printf '%s\r\n' "[0]" "layer=0" "frame=0,9" "[0.0]" "effect.name=画像ファイル" \
      "ファイル=C:\\kelvra2-test\\white.png" "[0.1]" "effect.name=標準描画" "[0.2]" "effect.name=スクリプト制御" \
      "スクリプト=$mix_script"
    [ "$name" = scriptmix ] && audio_object 1 1 0 9 a48.wav; } >"$out/$name.kvp2"
  line=$("$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" "$out/$name.kvp2" \
    "$out/$name.avi" 2>"$out/$name.log" | tr -d '\r')
  case "$line" in frames=10\ *) ;; *) fail "$name: export line '$line'"; cat "$out/$name.log" ;; esac
  ffmpeg -v error -y -i "$out/$name.avi" -vframes 1 "$out/$name.png"
done
grey() { convert "$1" -format '%[fx:int(255*p{32,18}.r+0.5)]' info: 2>/dev/null; }
expect_near "script mix grey" "$(grey "$out/scriptmix.png")" 122 3
expect "script silent grey" "$(grey "$out/scriptsilent.png")" "0"

[ "$failures" -eq 0 ] && echo "export audio checks passed"
exit $((failures > 0))
