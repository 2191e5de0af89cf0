# Plans run by the real console from the command line with --exit-when-done:
# a plan that does not load (exit code 2, the file, line and column on
# standard error, no window), a report folder that is not empty (exit code
# 2, its name on standard error, nothing written), a loopback run in which
# the console hears its own call (exit code 0), and one that expects
# another call (exit code 3).
source "$(dirname "$0")/lib.bash"

printf 'title = "wrong"\n[[step]]\nexpect = "channel 27"\n' >"$E2E_TMP/wrong.toml"
rc=0
"$ZANT" --run "$E2E_TMP/wrong.toml" --exit-when-done >"$E2E_TMP/o" 2>"$E2E_TMP/e" || rc=$?
[ "$rc" = 2 ] || fail "a wrong plan: exit code $rc, want 2"
grep -qxF "zant: $E2E_TMP/wrong.toml:3:10: channel 27: mode 0 has no such call" "$E2E_TMP/e" ||
  { cat "$E2E_TMP/e" >&2; fail "a wrong plan: no file:line:column message"; }

# A report folder that holds a file: refused at start, the file untouched.
mkdir "$E2E_TMP/used"
echo kept >"$E2E_TMP/used/notes.txt"
printf 'title = "t"\n[[step]]\nwait = 0.1\n' >"$E2E_TMP/short.toml"
rc=0
"$ZANT" --run "$E2E_TMP/short.toml" --report "$E2E_TMP/used" --exit-when-done >"$E2E_TMP/o" 2>"$E2E_TMP/e" || rc=$?
[ "$rc" = 2 ] || fail "a used report folder: exit code $rc, want 2"
grep -qF "zant: --report $E2E_TMP/used: " "$E2E_TMP/e" && grep -qF "not empty" "$E2E_TMP/e" ||
  { cat "$E2E_TMP/e" >&2; fail "a used report folder: no message naming it"; }
[ "$(ls "$E2E_TMP/used")" = notes.txt ] && [ "$(cat "$E2E_TMP/used/notes.txt")" = kept ] ||
  fail "a used report folder was written into"

# The console's own channel 12 call, heard at the input.
for case in "pass|channel 12|0" "fail|channel 13|3"; do
  IFS='|' read -r name expected want <<<"$case"
  printf 'title = "loopback"\n[[step]]\nsend = "channel 12"\n[[step]]\nexpect = "%s"\nwithin = 10\n' \
    "$expected" >"$E2E_TMP/$name.toml"
  e2e_start_zant --run "$E2E_TMP/$name.toml" --exit-when-done
  e2e_window "Проверка: loopback" 5 >/dev/null || fail "$name: no check window"
  for _ in $(seq 300); do
    kill -0 "$ZANT_PID" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$ZANT_PID" 2>/dev/null && fail "$name: the console did not close within 15 s of its start"
  rc=0
  wait "$ZANT_PID" || rc=$?
  ZANT_PID=
  [ "$rc" = "$want" ] || { cat "$E2E_TMP/zant.err" >&2; fail "$name: exit code $rc, want $want"; }
done
echo "PASS"
