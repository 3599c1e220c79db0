#!/usr/bin/env bash
# The typing benchmark on the demo project (build it first: `cmake --build build --target
# benchmarks`): its figures go to standard output and figures.txt, and the run fails only when the
# benchmark does (a key that is not its own edit and undo step, keys out of order, or a key that
# never reaches the edit preview). It runs from an installation folder of its own (links to the
# build's programs), so its settings and log stay there.
# run.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build_dir=$2
out=$build_dir/tests/bench_typing_out
winpath() { echo "Z:${1//\//\\}"; }
rm -rf "$out"
mkdir -p "$out/install/data"
for f in "$build_dir"/bin/*; do
  [ "$(basename "$f")" = data ] || ln -s "$f" "$out/install/"
done
export KELVRA2_UNATTENDED=$out/modal.txt
timeout 600 "$source_dir/cmake/wine-run.sh" "$build_dir" "$out/install/kelvra2-bench-typing.exe" \
  "$(winpath "$source_dir/demo/demo.kvp2")" 2>&1 | tr -d '\r' | tee "$out/figures.txt"
rc=${PIPESTATUS[0]}
grep -q "^bench-typing values=" "$out/figures.txt" || { echo "bench-typing: no figures (exit $rc)"; exit 1; }
exit "$rc"
