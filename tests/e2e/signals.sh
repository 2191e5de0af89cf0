# SIGTERM and SIGINT close the console as its close button does: the normal
# shut-down runs (it reports the capture's figures with ZANT_STATS set) and
# the exit code is 0, also while a call is being sent.
source "$(dirname "$0")/lib.bash"
export ZANT_STATS=1
for sig in TERM INT; do
  for busy in idle calling; do
    e2e_start_zant
    if [ "$busy" = calling ]; then
      e2e_click $((344 + 24)) $((496 + 16))   # "РЕМ": a 4 s service call
      sleep 0.5
    fi
    kill -"$sig" "$ZANT_PID"
    for i in $(seq 40); do kill -0 "$ZANT_PID" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$ZANT_PID" 2>/dev/null && fail "SIG$sig ($busy): still running 2 s later"
    rc=0
    wait "$ZANT_PID" || rc=$?
    ZANT_PID=
    [ "$rc" = 0 ] || { cat "$E2E_TMP/zant.err" >&2; fail "SIG$sig ($busy): exit code $rc"; }
    grep -q "capture handed on" "$E2E_TMP/zant.err" || fail "SIG$sig ($busy): the normal shut-down did not run"
  done
done
echo "PASS"
