# Sourced by the export benchmarks with $top, $work, $blur and $frames set: copies the demo's
# pictures into $work and writes the demo timeline with "ぼかし" on the second card
# ($work/bench.kvp2, BLUR_RANGE 0 leaves the blur out) and the same timeline for MLT's melt
# ($work/bench.mlt), and defines start_session.
cp "$top"/demo/*.png "$work/"

# The demo project with "ぼかし" on the second card, its images in the work folder.
blur_section=""
[ "$blur" -gt 0 ] && blur_section="[2.2]\r\neffect.name=ぼかし\r\n範囲=$blur\r\n"
export KELVRA2_BENCH_DIR="Z:${work//\//\\}\\"
awk -v blur="$blur_section" '
    { at = index($0, "C:\\kelvra2-demo\\")
      if (at) $0 = substr($0, 1, at - 1) ENVIRON["KELVRA2_BENCH_DIR"] substr($0, at + 16) }
    /^\[2\.2\]/ { printf "%s", blur; print "[2.3]\r"; next }
    { print }' "$top/demo/demo.kvp2" >"$work/bench.kvp2"

# The same timeline for melt: top-left corners of the cards from their centre offsets.
# card1 x -640..640 y -250; card2 x 640..-640 y 0+20; card3 x -500..500 y 250..-250.
last=$((frames - 1))
card() {  # track file x0 y0 x1 y1 [blur]
  local filter=""
  [ -n "${6:-}" ] && filter="<filter><property name=\"mlt_service\">box_blur</property><property name=\"hradius\">$6</property><property name=\"vradius\">$6</property></filter>"
  printf '<producer id="p%s"><property name="resource">%s</property><property name="length">%d</property>%s</producer>\n' \
    "$1" "$work/$2" "$frames" "$filter"
}
rect() { echo "$((960 + $1 - 320)) $((540 + $2 - 180)) 640 360 0.8"; }
{
  echo '<?xml version="1.0"?><mlt><profile width="1920" height="1080" frame_rate_num="30" frame_rate_den="1" progressive="1" sample_aspect_num="1" sample_aspect_den="1" display_aspect_num="16" display_aspect_den="9" colorspace="709"/>'
  printf '<producer id="bg"><property name="resource">%s</property><property name="length">%d</property></producer>\n' "$work/bg.png" "$frames"
  card 1 card1.png
  card 2 card2.png "" "" "" "$([ "$blur" -gt 0 ] && echo $((blur / 2)) || true)"
  card 3 card3.png
  echo '<tractor id="t"><multitrack>'
  for p in bg p1 p2 p3; do echo "<playlist id=\"l$p\"><entry producer=\"$p\" in=\"0\" out=\"$last\"/></playlist>"; done
  echo '</multitrack>'
  n=1
  for r in "$(rect -640 -250);$(rect 640 -250)" "$(rect 640 20);$(rect -640 20)" "$(rect -500 250);$(rect 500 -250)"; do
    echo "<transition><property name=\"mlt_service\">affine</property><property name=\"a_track\">0</property><property name=\"b_track\">$n</property><property name=\"rect\">0=${r%%;*};$last=${r##*;}</property><property name=\"distort\">1</property></transition>"
    n=$((n + 1))
  done
  echo '</tractor></mlt>'
} >"$work/bench.mlt"
# The cards' slots in melt: x y w h opacity per key frame, "rect" of the affine transition.

# start_session CLEANUP: starts Wine's server, display and desktop for $build (as a machine's
# system is running before a program starts), with the environment of the project's Wine runs;
# the session ends, and CLEANUP runs, when the script exits.
start_session() {
  export KELVRA2_UNATTENDED="$work/messages.txt"
  "$top/cmake/wine-session.sh" start "$build"
  trap '"$top/cmake/wine-session.sh" stop "$build"; '"$1" EXIT
  export DISPLAY=$(cat "$build/wine-display" 2>/dev/null || echo "${DISPLAY:-}")
  . "$top/scripts/wine-env.sh" "$build"
  setsid wine notepad >/dev/null 2>&1 </dev/null &  # keeps Wine's desktop up; the session's end stops it
  sleep 2
}
