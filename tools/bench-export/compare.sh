#!/usr/bin/env bash
# Renders the demo timeline with one blurred card (a 1920x1080 background and three 640x360
# images moving linearly at 80% opacity, 300 frames at 30 fps, raw BGR24 AVI) with kelvra2-export
# and with MLT's melt, and prints both lines and the ratios of their frames per second (whole
# process, start-up included) and of their peak memory. melt is a peer for measurement only; it
# is installed here when missing.
# The two run ROUNDS times in turn and the medians are compared: on a virtual machine that hands
# freed memory back to its host, writing a 1.9 GB file into the page cache can take from 1 to 30
# seconds depending on what ran just before, for either program. An export never follows an
# export: Wine's desktop process answers a new program only about two seconds after the last
# one ended. Wine's server, display and desktop are started once before the first round, as
# a machine's system is running before a program starts (without a program on it, Wine's desktop
# process ends a second after the last one and the next GUI program waits about two seconds for
# a new one); each export still starts its own process.
# compare.sh [BUILD_DIR] [BLUR_RANGE] [ROUNDS]   (BLUR_RANGE 0 leaves the blur out)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
blur=${2:-10}
rounds=${3:-3}
frames=300
work=$(mktemp -d)
[ -n "${KEEP:-}" ] && echo "work folder $work" || trap 'rm -rf "$work"' EXIT

if ! command -v melt >/dev/null; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends melt >/dev/null
fi
[ -f "$build/bin/kelvra2-export.exe" ] || { echo "no $build/bin/kelvra2-export.exe: build first" >&2; exit 1; }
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

# wall seconds, CPU seconds and peak resident MB of a command, from GNU time.
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt" || {
    cat "$work/err.txt" >&2; return 1; }
  awk '{ printf "wall=%.2f cpu=%.2f peak_mb=%.1f", $1, $2 + $3, $4 / 1024 }' "$work/time.txt"
}

export KELVRA2_UNATTENDED="$work/messages.txt"
"$top/cmake/wine-session.sh" start "$build"
trap '"$top/cmake/wine-session.sh" stop "$build"; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export DISPLAY=$(cat "$build/wine-display" 2>/dev/null || echo "${DISPLAY:-}")
. "$top/scripts/wine-env.sh" "$build"
setsid wine notepad >/dev/null 2>&1 </dev/null &  # keeps Wine's desktop up; the session's end stops it
sleep 2

run_melt() {
  local line wall
  line=$(measure melt -silent "$work/bench.mlt" -consumer "avformat:$work/melt.avi" vcodec=rawvideo \
    pix_fmt=bgr24 an=1 real_time=-"$(nproc)")
  wall=$(echo "$line" | sed 's/wall=\([0-9.]*\).*/\1/')
  echo "melt $line fps=$(awk -v w="$wall" -v f=$frames 'BEGIN { printf "%.2f", f / w }')"
  echo "$line" >>"$work/melt.lines"
  # Only one frame 150 is kept: a 1.9 GB file left in the page cache slows the next writer.
  [ -f "$work/melt150.png" ] ||
    ffmpeg -v error -i "$work/melt.avi" -vf "select=eq(n\,150)" -frames:v 1 "$work/melt150.png"
  rm -f "$work/melt.avi"
}

run_kelvra2() {
  local start end line wall
  start=$(date +%s%N)
  line=$("$top/cmake/wine-run.sh" "$build" "$build/bin/kelvra2-export.exe" "$work/bench.kvp2" "$work/kelvra2.avi" | tr -d '\r')
  end=$(date +%s%N)
  wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", (e - s) / 1e9 }')
  echo "kelvra2 $line process_seconds=$wall"
  case "$line" in frames=$frames\ *) ;; *) echo "kelvra2-export failed" >&2; exit 1 ;; esac
  echo "wall=$wall peak_mb=$(echo "$line" | sed 's/.*peak_working_set_mb=\([0-9.]*\).*/\1/')" >>"$work/kelvra2.lines"
  [ -f "$work/kelvra2150.png" ] ||
    ffmpeg -v error -i "$work/kelvra2.avi" -vf "select=eq(n\,150)" -frames:v 1 "$work/kelvra2150.png"
  rm -f "$work/kelvra2.avi"
}

for round in $(seq "$rounds"); do run_kelvra2; run_melt; done
# The two pictures at frame 150 agree (PSNR in dB).
psnr=$(ffmpeg -hide_banner -i "$work/kelvra2150.png" -i "$work/melt150.png" -filter_complex psnr -f null - 2>&1 |
  sed -n "s/.*average:\([0-9.inf]*\).*/\1/p")

# The median of a field over the rounds' lines.
median() { sed "s/.*$1=\([0-9.]*\).*/\1/" "$2" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
wall=$(median wall "$work/kelvra2.lines"); melt_wall=$(median wall "$work/melt.lines")
peak=$(median peak_mb "$work/kelvra2.lines"); melt_peak=$(median peak_mb "$work/melt.lines")
awk -v w="$wall" -v mw="$melt_wall" -v p="$peak" -v mp="$melt_peak" -v f=$frames -v psnr="${psnr:-?}" -v n="$rounds" 'BEGIN {
  printf "compare rounds=%d fps=%.2f melt_fps=%.2f fps_ratio=%.2f peak_mb=%.1f melt_peak_mb=%.1f memory_ratio=%.2f psnr_frame150=%s\n",
    n, f / w, f / mw, mw / w, p, mp, p / mp, psnr }'
