# Runs a planted-fault program and passes only when it fails with a
# sanitizer report that names the planted function:
#   expect_report.sh <pattern of the report> <function> <program> [args...]
# With "clean" as the pattern it passes only when the program runs to its
# end with exit 0 and no report.
# The sanitizers' options are set here as the suite sets them (the thread
# sanitizer with the suite's suppressions), whoever runs the test.
set -u
source "$(dirname "$0")/../../scripts/common.sh"
want=$1 function=$2; shift 2
export TSAN_OPTIONS=$ZANT_TSAN_OPTIONS
export UBSAN_OPTIONS=$ZANT_UBSAN_OPTIONS
export ASAN_OPTIONS=$ZANT_ASAN_OPTIONS
export QT_QPA_PLATFORM=offscreen
err=$(mktemp)
trap 'rm -f "$err"' EXIT
rc=0
"$@" 2>"$err" >/dev/null || rc=$?
if [ "$want" = clean ]; then
  if [ "$rc" != 0 ] || grep -q "Sanitizer\|runtime error" "$err"; then
    cat "$err" >&2
    echo "FAIL: $* exit $rc, want a clean run" >&2
    exit 1
  fi
  echo "PASS: no report"
  exit 0
fi
if [ "$rc" = 0 ]; then
  cat "$err" >&2
  echo "FAIL: $* exit 0: the planted fault was not reported" >&2
  exit 1
fi
grep -q "$want" "$err" && grep -q "$function" "$err" || {
  cat "$err" >&2
  echo "FAIL: $* exit $rc without a report '$want' naming $function" >&2
  exit 1
}
echo "PASS: reported ($(grep -m1 "$want" "$err"))"
