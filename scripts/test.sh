#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVRA2_BUILD:-$top/build}
"$top/scripts/check-layers.sh"
"$top/scripts/setup.sh"
# Build steps and test programs follow the machine's cores (nproc counts only the cores this
# process may run on, so a run pinned with taskset gets as many jobs as it has cores).
cores=$(nproc)
cmake --build "$build" --parallel "${KELVRA2_BUILD_JOBS:-$cores}"
cd "$build" && ctest --output-on-failure --timeout 900 -j "${KELVRA2_TEST_JOBS:-$cores}"
