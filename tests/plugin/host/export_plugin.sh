#!/usr/bin/env bash
# kelvra2-export through the test output plug-in (tests/plugin/host/dll/writer.c) beside the
# AVI writer: the program runs from an installation of its own whose "%Plugin%" holds the
# writer, the writer is trusted, and ffmpeg finds the raw frames and samples the
# plug-in pulled equal to its decode of the AVI writer's export of the same project.
# export_plugin.sh SOURCE_DIR BUILD_DIR   (run in the test bin folder)
set -u
source_dir=$1
build_dir=$2
. "$source_dir/tests/plugin/script_checks.sh" export_plugin_out

inst=$out/inst
mkdir -p "$inst/data/Plugin"
cp "$build_dir/bin/kelvra2-export.exe" "$build_dir"/bin/*.dll "$build_dir"/bin/*.conf "$build_dir"/bin/script.* "$inst/"
cp "$build_dir/tests/bin/plugin-dlls/writer.kvo2" "$inst/data/Plugin/"

convert -size 64x36 gradient:red-blue -depth 8 PNG24:"$out/blocks.png"
# Trusted already, as the user answered at an earlier start (the entry takes the file's
# fingerprint at its first load); the questions themselves are the host tests' business. The
# entries of kinds the export does not scan (general plug-ins, scripts, a declined one) stay.
printf '%s\r\n' "[general.kvx2]" "trust=1" "fingerprint=99-00000001" "[sub\\declined.kvf2]" "trust=0" \
  "[writer.kvo2]" "trust=1" >"$inst/data/module.ini"
sox -n -r 44100 -c 2 -b 16 "$out/tone.wav" synth 0.5 sine 440 vol 0.5
printf '%s\r\n' "[project]" "version=2003200" "file=C:\\kelvra2-test\\p.kvp2" "display.scene=0" \
  "[scene.0]" "scene=0" "name=Root" "video.width=64" "video.height=36" "video.rate=30" "video.scale=1" \
  "audio.rate=44100" "output.audio=1" \
  "[0]" "layer=0" "frame=0,14" "[0.0]" "effect.name=画像ファイル" "ファイル=C:\\kelvra2-test\\blocks.png" \
  "[0.1]" "effect.name=標準描画" \
  "[1]" "layer=1" "frame=0,14" "[1.0]" "effect.name=音声ファイル" "ファイル=C:\\kelvra2-test\\tone.wav" \
  "[1.1]" "effect.name=音声再生" >"$out/p.kvp2"

# run OUTPUT prints the export's line; its exit code goes to OUTPUT.rc (a crash at the end of a
# finished export still fails the run).
run() {
  { "$source_dir/cmake/wine-run.sh" "$build_dir" "$inst/kelvra2-export.exe" "$out/p.kvp2" "$1" 2>"$1.log"
    echo $? >"$1.rc"; } | tr -d '\r'
}
avi=$(run "$out/p.avi")
raw=$(run "$out/p.raw")
echo "avi: $avi"
for run_out in p.avi p.raw; do expect "$run_out exit code" "$(cat "$out/$run_out.rc")" 0; done
echo "plug-in: $raw"
case "$raw" in frames=15\ *) ;; *) fail "plug-in export line '$raw'"; cat "$out/p.raw.log" ;; esac
case "$avi" in frames=15\ *) ;; *) fail "AVI export line '$avi'"; cat "$out/p.avi.log" ;; esac

ffmpeg -v error -y -i "$out/p.avi" -f rawvideo -pix_fmt bgr24 "$out/avi.bgr"
expect "raw frame bytes" "$(stat -c %s "$out/p.raw" 2>/dev/null)" "$((64 * 36 * 3 * 15))"
cmp -s "$out/avi.bgr" "$out/p.raw" || fail "the plug-in's frames differ from the AVI writer's"
ffmpeg -v error -y -i "$out/p.avi" -f s16le -ac 2 "$out/avi.pcm"
expect "sample bytes" "$(stat -c %s "$out/p.raw.pcm" 2>/dev/null)" "$(stat -c %s "$out/avi.pcm")"
cmp -s "$out/avi.pcm" "$out/p.raw.pcm" || fail "the plug-in's samples differ from the AVI writer's"

# The writer's entry took its fingerprint; nothing else of the list changed, and a second run
# with nothing new leaves the file as it was.
ini=$(tr -d '\r' <"$inst/data/module.ini")
grep -qxF "fingerprint=99-00000001" <<<"$ini" || fail "the general plug-in's entry was dropped: $ini"
grep -qxF '[sub\declined.kvf2]' <<<"$ini" || fail "the declined entry was dropped: $ini"
writer_entry=$(sed -n '/^\[writer.kvo2\]$/,/^\[/p' <<<"$ini")
grep -qE '^fingerprint=[0-9a-f]+-[0-9a-f]{16}$' <<<"$writer_entry" || fail "no adopted fingerprint: $ini"
cp "$inst/data/module.ini" "$out/module.before"
run "$out/again.avi" >/dev/null
expect "again.avi exit code" "$(cat "$out/again.avi.rc")" 0
cmp -s "$out/module.before" "$inst/data/module.ini" || fail "a run with nothing new rewrote module.ini"

[ "$failures" -eq 0 ] && echo "export plug-in checks passed"
exit $((failures > 0))
