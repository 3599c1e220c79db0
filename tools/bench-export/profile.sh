#!/usr/bin/env bash
# Samples one export of the benchmark's timeline (the demo with "ぼかし" on the second card, as
# compare.sh renders it) with perf and prints where its CPU time went: by thread, by library and
# by thread and library together, and the hottest symbols of the native libraries (Wine's
# Windows-side code and ours carry no symbols perf can read, so they show as their module).
# Wine's server, display and desktop are started first, as compare.sh does, and not sampled.
# profile.sh [BUILD_DIR] [BLUR_RANGE]   (KEEP=1 keeps the work folder with perf.data)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
blur=${2:-10}
frames=300
work=$(mktemp -d)
[ -f "$build/bin/kelvra2-export.exe" ] || { echo "no $build/bin/kelvra2-export.exe: build first" >&2; exit 1; }
. "$top/tools/bench-export/project.sh"

start_session '[ -n "${KEEP:-}" ] && echo "work folder $work" || rm -rf "$work"'

perf record -q -F 499 -o "$work/perf.data" -- \
  "$top/cmake/wine-run.sh" "$build" "$build/bin/kelvra2-export.exe" "$work/bench.kvp2" "$work/out.avi" | tr -d '\r'
rm -f "$work/out.avi"
report() { perf report -i "$work/perf.data" --stdio --percent-limit "$1" --sort "$2" 2>/dev/null | grep -v '^#' | grep -v '^$'; }
echo "== by thread"; report 1 comm
echo "== by library"; report 1 dso
echo "== by thread and library"; report 1.5 comm,dso
echo "== native symbols"; report 1 dso,sym
