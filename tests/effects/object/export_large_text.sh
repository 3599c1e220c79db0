#!/usr/bin/env bash
# A text object of 100,000 characters (200 lines of 500, DejaVu Sans at 8 px) through the whole
# export path of kelvra2-export: it is drawn, and its top-left corner shows exactly what the same
# first lines show when a colour tag before every character makes each glyph be drawn alone.
# Frame 0 is the large text, frame 1 the reference; both place the block's top-left corner at the
# frame's.
# export_large_text.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$(dirname "$0")/../../plugin/script_checks.sh" export_large_text_out

# Every line is the same, so the block's margins (set by the first line and the lines' first
# characters) are the same in both texts.
line=$(python3 -c "
s = 'AVAWAY Ty fj, rv; The quick brown fox jumps over the lazy dog. LTAV W.A. ygjpq 0123456789 '
print((s * 10)[:500])")
large=$(python3 -c "import sys; print('\\\\n'.join([sys.argv[1]] * 200))" "$line")
reference=$(python3 -c "
import sys
row = ''.join('<#ffffff>' + c for c in sys.argv[1][:60])
print('\\\\n'.join([row] * 14))" "$line")

text_object() {  # index, frame, text
  printf '%s\r\n' "[$1]" "layer=$1" "frame=$2,$2" "[$1.0]" "effect.name=テキスト" "サイズ=8" \
    "フォント=DejaVu Sans" "文字色=ffffff" "文字揃え=左寄せ[上]" "テキスト=$3" \
    "[$1.1]" "effect.name=標準描画" "X=-80.00" "Y=-45.00"
}
{
  printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\large-text.kvp2" "display.scene=0" \
    "[scene.0]" "scene=0" "name=Root" "video.width=160" "video.height=90" "video.rate=30" "video.scale=1" \
    "audio.rate=44100" "output.audio=0"
  text_object 0 0 "$large"
  text_object 1 1 "$reference"
} >"$out/large-text.kvp2"
[ "$(grep -c . <<<"$large")" = 1 ] || fail "the text is not one item line"

result=$(timeout 900 "$source_dir/cmake/wine-run.sh" "$build_dir" "$build_dir/bin/kelvra2-export.exe" \
  "$out/large-text.kvp2" "$out/large-text.avi" 2>"$out/large-text.log" | tr -d '\r')
echo "large text: $result"
case "$result" in "frames=2 "*) ;; *) fail "export line '$result'"; cat "$out/large-text.log" ;; esac

for n in 0 1; do
  ffmpeg -v error -y -i "$out/large-text.avi" -vf "select=eq(n\\,$n)" -vframes 1 "$out/frame$n.png" || fail "frame $n: none"
done
lit=$(convert "$out/frame0.png" -colorspace gray -threshold 50% -format '%[fx:int(mean*w*h)]' info:)
echo "frame 0: $lit of 14400 pixels lit"
[ "${lit:-0}" -gt 500 ] 2>/dev/null || fail "frame 0: the text is not drawn ($lit pixels lit)"
differing=$(compare -metric AE -fuzz 2% "$out/frame0.png" "$out/frame1.png" null: 2>&1)
expect "pixels of the large text unlike the glyphs drawn alone" "$differing" 0

[ "$failures" -eq 0 ] && echo "export_large_text: all checks passed"
exit $((failures > 0))
