#!/usr/bin/env bash
# start|stop BUILD_DIR: keeps one Xvfb display and one Wine server alive for a whole test run,
# so each test does not pay Wine's start-up. Every descriptor is detached so CTest's pipes close.
set -u
cmd=$1; build=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scripts/wine-env.sh" "$build"
case "$cmd" in
start)
  # A session already running is kept (a repeated run starts its fixtures again): a second Xvfb
  # would outlive the stop, which ends only the display named in the build folder.
  if [ -z "${DISPLAY:-}" ] && [ -f "$build/wine-display" ] && kill -0 "$(cat "$build/wine-xvfb.pid" 2>/dev/null)" 2>/dev/null &&
     kv_wait_display "$(cat "$build/wine-display")"; then
    export DISPLAY=$(cat "$build/wine-display")
  fi
  if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 60 89); do
      kv_display_free "$n" || continue
      setsid Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
      echo $! > "$build/wine-xvfb.pid"
      kv_wait_display ":$n" || exit 1
      echo ":$n" > "$build/wine-display"; export DISPLAY=":$n"; break
    done
    [ -n "${DISPLAY:-}" ] || { echo "no free X display in :60-:89" >&2; exit 1; }
  fi
  setsid wineserver -p >/dev/null 2>&1 </dev/null
  setsid wine cmd /c exit >/dev/null 2>&1 </dev/null
  exit 0 ;;
stop)
  wineserver -k >/dev/null 2>&1 </dev/null
  if [ -f "$build/wine-xvfb.pid" ]; then kill "$(cat "$build/wine-xvfb.pid")" 2>/dev/null; rm -f "$build/wine-xvfb.pid" "$build/wine-display"; fi
  exit 0 ;;
esac
