# SIGTERM, SIGINT and SIGHUP (the terminal closed) close the console as its
# close button does: the normal shut-down runs (it reports the capture's
# figures with ZANT_STATS set) and the exit code is 0, also while a call is
# being sent. Started under nohup, the console outlives SIGHUP.
source "$(dirname "$0")/lib.bash"
export ZANT_STATS=1
for sig in TERM INT HUP; do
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
# nohup: SIGHUP stays ignored; SIGTERM still closes it.
nohup "$ZANT" >"$E2E_TMP/zant.out" 2>"$E2E_TMP/zant.err" &
ZANT_PID=$!
win=$(e2e_window "ЗАНТ" 15) || { cat "$E2E_TMP/zant.err" >&2; fail "nohup: console window did not appear"; }
kill -HUP "$ZANT_PID"
# Two answers of its event loop, the second asked after the first came: a
# SIGHUP taken over would have closed the window by then.
for ping in 1 2; do "$TOOLS/xping" "$win" 5000 >/dev/null || fail "nohup: no answer $ping after SIGHUP"; done
xdotool search --onlyvisible --name '^ЗАНТ$' >/dev/null 2>&1 || fail "nohup: SIGHUP closed the console"
kill -TERM "$ZANT_PID"
for i in $(seq 40); do kill -0 "$ZANT_PID" 2>/dev/null || break; sleep 0.05; done
rc=0
wait "$ZANT_PID" || rc=$?
ZANT_PID=
[ "$rc" = 0 ] || fail "nohup: SIGHUP then SIGTERM: exit code $rc, want 0 (SIGHUP ended it?)"
grep -q "capture handed on" "$E2E_TMP/zant.err" || fail "nohup: the normal shut-down did not run"
echo "PASS"
