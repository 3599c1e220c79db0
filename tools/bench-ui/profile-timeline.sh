#!/usr/bin/env bash
# Samples `kelvra2-bench-ui timeline` with perf and prints, for each timed part of the run (the
# benchmark marks them with "bench-ui: phase NAME" lines), where its CPU time went: by thread and
# by library (Wine's d2d1, d3d11 and wined3d, Mesa's llvmpipe, the program's own code), with the
# hottest symbols of the native libraries. With CALLS=1 it runs the benchmark a second time
# under Wine's Direct2D trace and prints the Direct2D calls of each part by name.
# Wine's server and display are started first and not sampled.
# profile-timeline.sh [BUILD_DIR] [EXE]   (KEEP=1 keeps the work folder; run it under
# `flock /tmp/bench.lock taskset -c 0,1`, and not while tests use the same build folder)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
exe=${2:-$build/bin/kelvra2-bench-ui.exe}
[ -f "$exe" ] || { echo "no $exe: build kelvra2-bench-ui first" >&2; exit 1; }
work=$(mktemp -d)
export KELVRA2_UNATTENDED="$work/messages.txt"
"$top/cmake/wine-session.sh" start "$build"
trap '"$top/cmake/wine-session.sh" stop "$build"; [ -n "${KEEP:-}" ] && echo "work folder $work" || rm -rf "$work"' EXIT
export DISPLAY=$(cat "$build/wine-display")
. "$top/scripts/wine-env.sh" "$build"

# Samples carry the monotonic clock, and each phase line is stamped with it as it arrives, so
# the report of a phase is that of its span of time.
mkfifo "$work/err"
perf record -q -F 999 -k CLOCK_MONOTONIC -o "$work/perf.data" -- \
  "$top/cmake/wine-run.sh" "$build" "$exe" timeline >"$work/out.txt" 2>"$work/err" &
perf_pid=$!
phases=() stamps=()
while IFS= read -r line; do
  line=${line%$'\r'}
  case "$line" in
  "bench-ui: phase "*)
    phases+=("${line#bench-ui: phase }")
    stamps+=("$(python3 -c 'import time; print("%.6f" % time.monotonic())')") ;;
  esac
done <"$work/err"
wait "$perf_pid" || true
tr -d '\r' <"$work/out.txt"
for ((i = 0; i + 1 < ${#phases[@]}; i++)); do
  span="${stamps[$i]},${stamps[$((i + 1))]}"
  report() { perf report -i "$work/perf.data" --time "$span" --stdio --percent-limit "$1" --sort "$2" 2>/dev/null | grep -v '^#' | grep -v '^$' | head -"${3:-12}"; }
  echo "==== phase ${phases[$i]} ($(awk -v a="${stamps[$i]}" -v b="${stamps[$((i + 1))]}" 'BEGIN { printf "%.2f s", b - a }'))"
  echo "== by thread"; report 2 comm
  echo "== by library"; report 1 dso
  echo "== by thread and library"; report 2 comm,dso 16
  echo "== native symbols"; report 1.5 dso,sym 15
done

if [ -n "${CALLS:-}" ]; then
  # The program draws through the window target's device context; Wine's DrawBitmap fills a
  # rectangle with a bitmap brush in turn, which is taken off the plain fills.
  echo "==== Direct2D drawing calls a run of each phase (Wine's d2d trace; a redraw phase holds four redraws at its zoom)"
  KELVRA2_WINEDEBUG=trace+d2d "$top/cmake/wine-run.sh" "$build" "$exe" timeline >/dev/null 2>"$work/trace.txt" || true
  awk '/^bench-ui: phase / { sub(/\r$/, ""); phase = $3; order[++phases] = phase; next }
       phase == "" || phase == "end" { next }
       /trace:d2d:d2d_device_context_FillRectangle / { fill[phase]++ }
       /trace:d2d:d2d_hwnd_render_target_DrawBitmap / { bitmap[phase]++ }
       /trace:d2d:d2d_hwnd_render_target_FillGeometry / { geometry[phase]++ }
       /trace:d2d:d2d_device_context_DrawLine / { line[phase]++ }
       /trace:d2d:d2d_device_context_DrawRectangle / { outline[phase]++ }
       /trace:d2d:d2d_device_context_DrawText / { text[phase]++ }
       END { for (i = 1; i <= phases; i++) { p = order[i]; if (p == "end") continue
               printf "%s fills=%d geometry_fills=%d bitmaps(names)=%d lines=%d outlines=%d texts=%d\n", p,
                 fill[p] - bitmap[p], geometry[p], bitmap[p], line[p], outline[p], text[p] } }' "$work/trace.txt"
fi
