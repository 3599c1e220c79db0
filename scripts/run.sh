#!/usr/bin/env bash
# Installs what is missing, builds and starts the editor under Wine (with a private Xvfb
# display when the machine has none). Arguments are passed to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVRA2_BUILD:-$top/build}
"$top/scripts/setup.sh"
cmake --build "$build"
exec "$top/cmake/wine-run.sh" "$build" "$build/bin/kelvra2.exe" "$@"
