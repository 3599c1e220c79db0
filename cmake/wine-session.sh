#!/usr/bin/env bash
# start|stop BUILD_DIR: keeps one Xvfb display, one Wine server and its desktop alive for a whole
# test run, so each test does not pay Wine's start-up. Every descriptor is detached so CTest's pipes
# close.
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
    # A display the session does not hold would leave its programs without one: each run of it
    # would then start a display of its own.
    kv_start_display 60 89 setsid || exit 1
    echo "$kv_xpid" > "$build/wine-xvfb.pid"
    echo "$DISPLAY" > "$build/wine-display"
  fi
  # What the server itself reports (a client it cut off, say) goes to a log: the run of that client
  # may have ended without a word of its own.
  setsid wineserver -p >>"$build/wineserver.log" 2>&1 </dev/null
  setsid wine cmd /c exit >/dev/null 2>&1 </dev/null
  # The desktop's process (explorer.exe /desktop) inherits the error output of the program that
  # starts it and lives while any program uses the desktop: started by a test, it held that test's
  # CTest pipe open as long as other programs of the session ran, and the test was counted as
  # hung although its program had ended. The session starts it with its own detached output, and
  # keeps it in use until the stop.
  if ! kill -0 "$(cat "$build/wine-desktop.pid" 2>/dev/null)" 2>/dev/null; then
    rm -f "$build/wine-desktop.ready"
    setsid wine "$build/tests/session_desktop.exe" "$(winepath -w "$build/wine-desktop.ready")" >/dev/null 2>&1 </dev/null &
    echo $! > "$build/wine-desktop.pid"
    for _ in $(seq 600); do [ -f "$build/wine-desktop.ready" ] && break; sleep 0.1; done
    [ -f "$build/wine-desktop.ready" ] || { echo "the test session's desktop did not start" >&2; exit 1; }
  fi
  exit 0 ;;
stop)
  wineserver -k >/dev/null 2>&1 </dev/null
  rm -f "$build/wine-desktop.pid" "$build/wine-desktop.ready"
  if [ -f "$build/wine-xvfb.pid" ]; then kill "$(cat "$build/wine-xvfb.pid")" 2>/dev/null; rm -f "$build/wine-xvfb.pid" "$build/wine-display"; fi
  exit 0 ;;
esac
