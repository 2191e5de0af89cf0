# Plan runs over SCPI (CHECk) with pyvisa against the real console: plan
# files only by plain names of --plan-dir, the loopback run's verdicts and
# reasons in CHECk:RESult?, a question answered, a run stopped; then a
# polite close (exit code 0: no plan from the command line).
source "$(dirname "$0")/lib.bash"
PORT=$(e2e_free_port)
mkdir "$E2E_TMP/plans"
printf 'title = "loop"\n[[step]]\nsend = "channel 12"\n[[step]]\nexpect = "channel 13"\nwithin = 10\n[[step]]\nask = "Was it heard?"\n' \
  >"$E2E_TMP/plans/loop.toml"
cp "$E2E_TMP/plans/loop.toml" "$E2E_TMP/loop.toml"
printf 'title = "wrong"\n[[step]]\nexpect = "channel 27"\n' >"$E2E_TMP/plans/wrong.toml"
e2e_start_zant --scpi=127.0.0.1:"$PORT" --plan-dir "$E2E_TMP/plans"
/usr/bin/python3 "$(dirname "$0")/plan_scpi.py" "$PORT" || fail "plan runs over SCPI"
e2e_close_expect "$ZANT_WIN" 0
echo "PASS"
