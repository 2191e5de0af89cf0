# scripts/run's build step, in a tree of its own whose CMake project only
# copies the real console into build/ each time it is built (real cmake,
# real make): the build's
# progress goes to standard error, standard output is the console's alone;
# the build runs when something in the tree changed since the last one and
# is skipped when nothing did.
source "$(dirname "$0")/lib.bash"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
tree=$E2E_TMP/tree
mkdir -p "$tree/scripts" "$tree/console"
cp "$ROOT/scripts/run" "$ROOT/scripts/common.sh" "$tree/scripts/"
echo one >"$tree/console/source.txt"
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(tree NONE)
add_custom_target(zant COMMAND ${CMAKE_COMMAND} -E copy $ENV{ZANT_REAL} ${CMAKE_BINARY_DIR}/zant VERBATIM)
CMAKE
ZANT_REAL=$(realpath "$ZANT")
export ZANT_REAL
unset ZANT_EXE
"$ZANT" --help >"$E2E_TMP/help"

# Each case: what is done to the tree before the run, and whether it builds.
cases=(
  "first run|:|builds"
  "nothing changed|:|skips"
  "nothing changed again|:|skips"
  "a source edited|echo two >console/source.txt|builds"
  "a file in build/ changed|touch build/other|skips"
  "a source added|echo three >console/added.txt|builds"
  "a source removed|rm console/added.txt|builds"
  "another build type|export ZANT_BUILD_TYPE=Debug|builds"
  "the same build type again|:|skips"
  "the console removed from build/|rm build/zant|builds"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what change want <<<"$c"
  (cd "$tree" && eval "$change")
  case $change in export*) eval "$change" ;; esac
  rc=0
  "$tree/scripts/run" --help >"$E2E_TMP/run.out" 2>"$E2E_TMP/run.err" || rc=$?
  [ "$rc" = 0 ] || { cat "$E2E_TMP/run.err" >&2; fail "$what: exit code $rc"; }
  cmp -s "$E2E_TMP/run.out" "$E2E_TMP/help" || {
    diff "$E2E_TMP/help" "$E2E_TMP/run.out" >&2 || true
    fail "$what: standard output is not the console's alone"
  }
  built=skips
  grep -q 'Built target zant' "$E2E_TMP/run.err" && built=builds
  [ "$built" = "$want" ] || { cat "$E2E_TMP/run.err" >&2; fail "$what: the build $built, want it $want"; }
done
echo "PASS"
