# The options: --help lists them and exits 0, --version names the program
# and the package's version and exits 0; an unknown one, or a --scpi
# value that is no address, prints the usage on standard error and exits 2,
# before any window opens.
source "$(dirname "$0")/lib.bash"
"$ZANT" --help >"$E2E_TMP/help" 2>&1 || fail "--help exit $?"
grep -q -- '--print-calls' "$E2E_TMP/help" || fail "--help lacks --print-calls"
grep -q -- '--journal' "$E2E_TMP/help" || fail "--help lacks --journal"
grep -q -- '--scpi <ADDRESS:PORT>' "$E2E_TMP/help" || fail "--help lacks --scpi"
grep -q -- '--record <FILE>' "$E2E_TMP/help" || fail "--help lacks --record"
grep -q -- '--record-dir <DIR>' "$E2E_TMP/help" || fail "--help lacks --record-dir"
grep -q -- '--print-calls <FORMAT>' "$E2E_TMP/help" || fail "--help lacks --print-calls' value"
grep -q -- '-v, --version' "$E2E_TMP/help" || fail "--help lacks --version"
version=$(sed -n 's/^project(zant VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
for args in --version -v; do
  out=$("$ZANT" $args 2>"$E2E_TMP/err") || fail "$args exit $?"
  [ "$out" = "zant $version" ] || fail "$args printed '$out', want 'zant $version'"
  [ -s "$E2E_TMP/err" ] && fail "$args: wrote on standard error"
done
for args in --no-such-option stray --scpi=nonsense --scpi=127.0.0.1:0 --scpi=127.0.0.1:70000 "--scpi= " --print-calls=xml; do
  rc=0
  "$ZANT" "$args" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || rc=$?
  [ "$rc" = 2 ] || fail "$args: exit $rc, want 2"
  grep -q -- '--print-calls' "$E2E_TMP/err" || fail "$args: usage not on standard error"
  [ -s "$E2E_TMP/out" ] && fail "$args: printed on standard output"
done
echo "PASS"
