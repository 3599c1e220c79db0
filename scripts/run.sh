#!/usr/bin/env bash
# Installs what is missing, builds and starts the editor under Wine (with a private Xvfb
# display when the machine has none). Arguments are passed to the program; a project file given
# as a Linux path (e.g. demo/demo.kvp2) is handed over as its Windows path.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVRA2_BUILD:-$top/build}
"$top/scripts/setup.sh"
cmake --build "$build"
# Wine's drive Z: is the Linux root (winepath would start Wine before the display is set).
args=()
for a in "$@"; do
  if [ -e "$a" ]; then p=$(realpath "$a"); args+=("Z:${p//\//\\}"); else args+=("$a"); fi
done
exec "$top/cmake/wine-run.sh" "$build" "$build/bin/kelvra2.exe" "${args[@]}"
