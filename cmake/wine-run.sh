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
    kv_start_display 90 140 || exit 1
    xpid=$kv_xpid
  fi
fi
if [ -n "$console" ]; then
  # Wine's own loader now and then aborts in the C library's exit code ("Inconsistency detected by
  # ld.so: dl-fini.c") after the program ended, which loses the program's exit code. A build tool
  # is run again when that is how it ended; any other failure stands.
  errf=$(mktemp)
  for try in 1 2 3; do
    wine "$@" 2>"$errf"
    rc=$?
    cat "$errf" >&2
    [ "$rc" -ne 0 ] && grep -q "Inconsistency detected by ld.so" "$errf" || break
    echo "wine-run: Wine's loader aborted at exit; running again: $*" >&2
  done
  rm -f "$errf"
else
  wine "$@"
  rc=$?
fi
[ -n "$xpid" ] && kill "$xpid" 2>/dev/null
# Every run that ends non-zero leaves its exit code in the build folder, whatever its caller keeps:
# a run that fails without a word still tells how it ended.
[ "$rc" -ne 0 ] && echo "$(date '+%F %T') exit $rc: $*" >>"$build/wine-run-exits.log"
exit $rc
