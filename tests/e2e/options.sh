# The options: --help lists them and exits 0; an unknown one prints the
# usage on standard error and exits 2, before any window opens.
source "$(dirname "$0")/lib.bash"
"$ZANT" --help >"$E2E_TMP/help" 2>&1 || fail "--help exit $?"
grep -q -- '--print-calls' "$E2E_TMP/help" || fail "--help lacks --print-calls"
grep -q -- '--journal' "$E2E_TMP/help" || fail "--help lacks --journal"
rc=0
"$ZANT" --no-such-option >"$E2E_TMP/out" 2>"$E2E_TMP/err" || rc=$?
[ "$rc" = 2 ] || fail "unknown option: exit $rc, want 2"
grep -q -- '--print-calls' "$E2E_TMP/err" || fail "usage not on standard error"
[ -s "$E2E_TMP/out" ] && fail "unknown option printed on standard output"
echo "PASS"
