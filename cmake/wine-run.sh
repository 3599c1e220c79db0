#!/usr/bin/env bash
# Runs a Windows executable of the build under Wine: wine-run.sh BUILD_DIR [--console] program.exe [args...]
# Uses the display of the running test session, or starts a private Xvfb when there is none;
# --console runs a build tool that needs no display.
set -u
build=$1; shift
console=""
if [ "${1:-}" = "--console" ]; then console=1; shift; fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scripts/wine-env.sh" "$build"
xpid=""
if [ -z "$console" ] && [ -z "${DISPLAY:-}" ]; then
  if [ -f "$build/wine-display" ] && kill -0 "$(cat "$build/wine-xvfb.pid" 2>/dev/null)" 2>/dev/null; then
    export DISPLAY=$(cat "$build/wine-display")
  else
    # Runs started at once may pick the same free number: the one whose Xvfb does not own the
    # display's lock afterwards tries the next number (the other run ends that display with itself).
    for n in $(seq 90 140); do
      kv_display_free "$n" || continue
      Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
      xpid=$!
      if kv_wait_display ":$n" 2>/dev/null && [ "$(tr -d ' ' 2>/dev/null < "/tmp/.X$n-lock")" = "$xpid" ]; then
        export DISPLAY=":$n"; break
      fi
      kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; xpid=""
    done
    [ -n "${DISPLAY:-}" ] || { echo "no X display could be started in :90-:140" >&2; exit 1; }
  fi
fi
wine "$@"
rc=$?
[ -n "$xpid" ] && kill "$xpid" 2>/dev/null
# Every run that ends non-zero leaves its exit code in the build folder, whatever its caller keeps:
# a run that fails without a word still tells how it ended.
[ "$rc" -ne 0 ] && echo "$(date '+%F %T') exit $rc: $*" >>"$build/wine-run-exits.log"
exit $rc
