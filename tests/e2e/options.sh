# The options: --help lists them and exits 0; an unknown one, or a --scpi
# value that is no address, prints the usage on standard error and exits 2,
# before any window opens.
source "$(dirname "$0")/lib.bash"
"$ZANT" --help >"$E2E_TMP/help" 2>&1 || fail "--help exit $?"
grep -q -- '--print-calls' "$E2E_TMP/help" || fail "--help lacks --print-calls"
grep -q -- '--journal' "$E2E_TMP/help" || fail "--help lacks --journal"
grep -q -- '--scpi <ADDRESS:PORT>' "$E2E_TMP/help" || fail "--help lacks --scpi"
grep -q -- '--record <FILE>' "$E2E_TMP/help" || fail "--help lacks --record"
grep -q -- '--record-dir <DIR>' "$E2E_TMP/help" || fail "--help lacks --record-dir"
for args in --no-such-option stray --scpi=nonsense --scpi=127.0.0.1:0 --scpi=127.0.0.1:70000 "--scpi= "; do
  rc=0
  "$ZANT" "$args" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || rc=$?
  [ "$rc" = 2 ] || fail "$args: exit $rc, want 2"
  grep -q -- '--print-calls' "$E2E_TMP/err" || fail "$args: usage not on standard error"
  [ -s "$E2E_TMP/out" ] && fail "$args: printed on standard output"
done
echo "PASS"
