#!/usr/bin/env bash
# wine-part.sh BUILD_DIR NAME program.exe [args...]: runs a test program (or one part of it, picked
# by GTEST_TOTAL_SHARDS/GTEST_SHARD_INDEX) in a Wine session of its own, so that parts of a program
# that drive windows with real input run side by side:
# - its own Xvfb display and its own Wine server (a prefix linked from the build's), so focus, the
#   cursor, the clipboard and the foreground window are its own;
# - its own folder under tests/parts/NAME with the programs linked from tests/bin, the other
#   folders of tests/bin shared, and copies of the configuration and of tests/bin/data, so the
#   settings, history and log files it writes are its own;
# - its own record file of the unattended seam.
set -u
build=$(cd "$1" && pwd); name=$2; shift 2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scripts/wine-env.sh" "$build"
bin="$build/tests/bin"
dir="$build/tests/parts/$name"

rm -rf "$dir"
mkdir -p "$dir"
for f in "$bin"/*; do
  base=$(basename "$f")
  if [ "$base" = data ]; then
    # other programs may write into it meanwhile: a file that goes away during the copy is no fault
    cp -a "$f" "$dir/data" 2>/dev/null || true
  elif [ -d "$f" ]; then
    ln -s "$f" "$dir/$base"
  elif [[ "$base" == *.exe || "$base" == *.dll ]]; then
    ln "$f" "$dir/$base" 2>/dev/null || cp -a "$f" "$dir/$base"
  else
    cp -a "$f" "$dir/$base"  # configuration a test may change: a copy of its own
  fi
done
mkdir -p "$dir/data"
# What other programs put into tests/bin/data while they run is not this program's: the user
# settings they left (their window layout among them), and the plug-ins a plug-in test placed with
# their trust answers (each would ask to be trusted and take an answer this program's tests count on).
# Every part starts from the defaults, whichever programs ran before or beside it.
rm -rf "$dir/data/kelvra2.ini" "$dir/data/module.ini" "$dir/data/Plugin"
mkdir -p "$dir/data/Plugin"

# A prefix of hard links: the Wine server writes its registry files anew and renames them, and the
# registry files are copied outright besides, so nothing the run changes reaches the build's prefix.
cp -al "$WINEPREFIX" "$dir/wineprefix"
for reg in "$dir"/wineprefix/*.reg; do cp --remove-destination "$WINEPREFIX/$(basename "$reg")" "$reg"; done
export WINEPREFIX="$dir/wineprefix"
export KELVRA2_UNATTENDED="$dir/modal.txt"

# A display of its own.
unset DISPLAY
kv_start_display 141 199 || exit 1
xpid=$kv_xpid

finish() {
  wineserver -k >/dev/null 2>&1 </dev/null
  kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null
  rm -rf "$dir/wineprefix"
}
trap finish EXIT
trap "exit 143" TERM INT
# The server and a first process warm before the program, as the shared session does.
wineserver -p >>"$build/wineserver.log" 2>&1 </dev/null
wine cmd /c exit >/dev/null 2>&1 </dev/null
# Wine's own loader now and then aborts in the C library's exit code ("Inconsistency detected by
# ld.so: dl-fini.c") after the program ended, which loses its exit code: the part runs again then.
cd "$dir" || exit 1
errf="$build/tests/parts/$name.stderr"
for try in 1 2; do
  wine "./$1" "${@:2}" 2>"$errf"
  rc=$?
  cat "$errf" >&2
  [ "$rc" -ne 0 ] && grep -q "Inconsistency detected by ld.so" "$errf" || break
  echo "wine-part: Wine's loader aborted at exit; running the part again" >&2
done
rm -f "$errf"
exit $rc
