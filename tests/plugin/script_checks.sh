# What the test scripts of this folder share: `source script_checks.sh NAME` empties the output
# folder $PWD/NAME into $out and gives the failure count with fail and expect.
out=$PWD/$1
rm -rf "$out" && mkdir -p "$out"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() { [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"; }
# Waits until fewer background runs than cores are going: runs started all at once on a small
# machine would each get too small a share of it to finish inside their time limit.
wait_for_slot() {
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n; done
}
