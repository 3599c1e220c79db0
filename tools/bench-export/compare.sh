#!/usr/bin/env bash
# Renders the demo timeline with one blurred card (a 1920x1080 background and three 640x360
# images moving linearly at 80% opacity, 300 frames at 30 fps, raw BGR24 AVI) with kelvra2-export
# and with MLT's melt, and prints both lines and the ratios of their frames per second (whole
# process, start-up included) and of their peak memory. melt is a peer for measurement only; it
# is installed here when missing.
# Both run the same way: pinned to the cores CORES (default 0,1) with taskset, timed and measured
# by GNU time (wall seconds, peak resident set "%M" of the process tree: for the export, Wine's
# process of the program, which is the largest of its tree), melt with one thread per pinned core.
# The export's line adds its own peak working set (peak_working_set_mb).
# The two run ROUNDS (default 5) times in turn and the medians are compared: on a virtual machine
# that hands freed memory back to its host, writing a 1.9 GB file into the page cache can take from 1 to 30
# seconds depending on what ran just before, for either program. An export never follows an
# export: Wine's desktop process answers a new program only about two seconds after the last
# one ended. Wine's server, display and desktop are started once before the first round, as
# a machine's system is running before a program starts (without a program on it, Wine's desktop
# process ends a second after the last one and the next GUI program waits about two seconds for
# a new one); each export still starts its own process.
# compare.sh [BUILD_DIR] [BLUR_RANGE] [ROUNDS]   (BLUR_RANGE 0 leaves the blur out)
# BASE=DIR also runs DIR/kelvra2-export.exe (a copy of an earlier build's bin folder inside
# BUILD_DIR, so it shares the build's Wine prefix) in every round, first in every other round and
# with melt between the two exports, and prints its medians beside the build's.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
blur=${2:-10}
rounds=${3:-5}
cores=${CORES:-0,1}
threads=$(taskset -c "$cores" nproc)
frames=300
work=$(mktemp -d)
[ -n "${KEEP:-}" ] && echo "work folder $work" || trap 'rm -rf "$work"' EXIT

if ! command -v melt >/dev/null; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends melt >/dev/null
fi
[ -f "$build/bin/kelvra2-export.exe" ] || { echo "no $build/bin/kelvra2-export.exe: build first" >&2; exit 1; }
. "$top/tools/bench-export/project.sh"

# wall seconds, CPU seconds and peak resident MB of a command on the pinned cores, from GNU time;
# the command's standard output is left in $work/out.txt.
measure() {
  taskset -c "$cores" /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt" || {
    cat "$work/err.txt" >&2; return 1; }
  awk '{ printf "wall=%.2f cpu=%.2f peak_mb=%.1f", $1, $2 + $3, $4 / 1024 }' "$work/time.txt"
}

start_session '[ -n "${KEEP:-}" ] || rm -rf "$work"'

run_melt() {
  local line wall
  line=$(measure melt -silent "$work/bench.mlt" -consumer "avformat:$work/melt.avi" vcodec=rawvideo \
    pix_fmt=bgr24 an=1 real_time=-"$threads")
  wall=$(echo "$line" | sed 's/wall=\([0-9.]*\).*/\1/')
  echo "melt $line fps=$(awk -v w="$wall" -v f=$frames 'BEGIN { printf "%.2f", f / w }')"
  echo "$line" >>"$work/melt.lines"
  # Only one frame 150 is kept: a 1.9 GB file left in the page cache slows the next writer.
  [ -f "$work/melt150.png" ] ||
    ffmpeg -v error -i "$work/melt.avi" -vf "select=eq(n\,150)" -frames:v 1 "$work/melt150.png"
  rm -f "$work/melt.avi"
}

run_kelvra2() {  # [NAME EXE]: the build's export unless another is named
  local name=${1:-kelvra2} exe=${2:-$build/bin/kelvra2-export.exe} line wall out
  line=$(measure "$top/cmake/wine-run.sh" "$build" "$exe" "$work/bench.kvp2" "$work/$name.avi")
  out=$(tr -d '\r' <"$work/out.txt")
  wall=$(echo "$line" | sed 's/wall=\([0-9.]*\).*/\1/')
  echo "$name $line fps=$(awk -v w="$wall" -v f=$frames 'BEGIN { printf "%.2f", f / w }') $out"
  case "$out" in frames=$frames\ *) ;; *) echo "$name export failed" >&2; exit 1 ;; esac
  echo "$line working_set_mb=$(echo "$out" | sed 's/.*peak_working_set_mb=\([0-9.]*\).*/\1/')" >>"$work/$name.lines"
  if [ ! -f "$work/${name}150.png" ]; then
    ffmpeg -v error -i "$work/$name.avi" -vf "select=eq(n\,150)" -frames:v 1 "$work/${name}150.png"
    echo "$name avi_md5=$(md5sum <"$work/$name.avi" | cut -d' ' -f1)"
  fi
  rm -f "$work/$name.avi"
}
run_base() { run_kelvra2 base "$BASE/kelvra2-export.exe"; }

for round in $(seq "$rounds"); do
  if [ -z "${BASE:-}" ]; then run_kelvra2; run_melt
  elif [ $((round % 2)) -eq 1 ]; then run_kelvra2; run_melt; run_base; run_melt
  else run_base; run_melt; run_kelvra2; run_melt; fi
done
# The two pictures at frame 150 agree (PSNR in dB).
psnr=$(ffmpeg -hide_banner -i "$work/kelvra2150.png" -i "$work/melt150.png" -filter_complex psnr -f null - 2>&1 |
  sed -n "s/.*average:\([0-9.inf]*\).*/\1/p")

# The median of a field over the rounds' lines.
median() { sed "s/.*$1=\([0-9.]*\).*/\1/" "$2" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
wall=$(median wall "$work/kelvra2.lines"); melt_wall=$(median wall "$work/melt.lines")
peak=$(median peak_mb "$work/kelvra2.lines"); melt_peak=$(median peak_mb "$work/melt.lines")
ws=$(median working_set_mb "$work/kelvra2.lines")
awk -v w="$wall" -v mw="$melt_wall" -v p="$peak" -v mp="$melt_peak" -v ws="$ws" -v f=$frames -v psnr="${psnr:-?}" -v n="$rounds" 'BEGIN {
  printf "compare rounds=%d fps=%.2f melt_fps=%.2f fps_ratio=%.2f peak_rss_mb=%.1f melt_peak_rss_mb=%.1f memory_ratio=%.2f peak_working_set_mb=%.1f psnr_frame150=%s\n",
    n, f / w, f / mw, mw / w, p, mp, p / mp, ws, psnr }'
if [ -n "${BASE:-}" ]; then
  base_wall=$(median wall "$work/base.lines"); base_peak=$(median peak_mb "$work/base.lines")
  base_ws=$(median working_set_mb "$work/base.lines")
  same=$(cmp -s "$work/kelvra2150.png" "$work/base150.png" && echo yes || echo no)
  awk -v w="$base_wall" -v mw="$melt_wall" -v p="$base_peak" -v mp="$melt_peak" -v ws="$base_ws" -v f=$frames -v same="$same" 'BEGIN {
    printf "base fps=%.2f fps_ratio=%.2f peak_rss_mb=%.1f memory_ratio=%.2f peak_working_set_mb=%.1f frame150_same_as_build=%s\n",
      f / w, mw / w, p, p / mp, ws, same }'
fi
