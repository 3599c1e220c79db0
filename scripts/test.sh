#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVRA2_BUILD:-$top/build}
"$top/scripts/check-layers.sh"
"$top/scripts/setup.sh"
cmake --build "$build"
cd "$build" && ctest --output-on-failure --timeout 900 -j "${KELVRA2_TEST_JOBS:-2}"
