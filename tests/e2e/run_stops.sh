# scripts/run stopped by a signal, on a machine with neither a display nor a
# sound server: the console closes as by its close button, the script ends,
# and nothing it started is left running. On the way it prints nothing but
# its own notes (no warnings of the programs it starts).
source "$(dirname "$0")/lib.bash"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
RUN_PID=

stops_cleanup() {
  if [ -n "$RUN_PID" ] && pgrep -g "$RUN_PID" >/dev/null; then
    kill -KILL -- -"$RUN_PID" 2>/dev/null || true
  fi
  e2e_cleanup
}
trap stops_cleanup EXIT

port=
for p in $(seq 6100 6200); do
  if [ -z "$(ss -Hltn "sport = :$p")" ]; then port=$p; break; fi
done
[ -n "$port" ] || fail "no free port for the VNC server"

for sig in TERM INT HUP; do
  # The script in a process group of its own, as a terminal would start it.
  set -m
  (
    unset DISPLAY PULSE_SERVER XDG_RUNTIME_DIR
    export ZANT_EXE=$ZANT ZANT_VNC_PORT=$port ZANT_STATS=1
    exec "$ROOT/scripts/run"
  ) >"$E2E_TMP/run.out" 2>"$E2E_TMP/run.err" &
  RUN_PID=$!
  set +m
  display=
  for i in $(seq 200); do
    display=$(sed -n 's/.*runs on virtual display \(:[0-9]*\).*/\1/p' "$E2E_TMP/run.err")
    [ -n "$display" ] && break
    kill -0 "$RUN_PID" 2>/dev/null || { cat "$E2E_TMP/run.err" >&2; fail "scripts/run ended early"; }
    sleep 0.1
  done
  [ -n "$display" ] || fail "virtual display not named"
  DISPLAY=$display xdotool search --sync --onlyvisible --name '^ЗАНТ$' >/dev/null || fail "no console window"
  # Only the script is signalled, not its group.
  kill -"$sig" "$RUN_PID"
  for i in $(seq 100); do kill -0 "$RUN_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$RUN_PID" 2>/dev/null && fail "SIG$sig: scripts/run still running 10 s later"
  rc=0
  wait "$RUN_PID" || rc=$?
  left=$(pgrep -g "$RUN_PID" || true)
  [ -z "$left" ] || fail "SIG$sig: left running: $(ps -o pid,cmd -p "$(echo $left | tr ' ' ,)")"
  RUN_PID=
  case $sig in TERM) want=143 ;; INT) want=130 ;; HUP) want=129 ;; esac
  [ "$rc" = "$want" ] || { cat "$E2E_TMP/run.err" >&2; fail "SIG$sig: exit code $rc, want $want"; }
  grep -q "capture handed on" "$E2E_TMP/run.err" || { cat "$E2E_TMP/run.err" >&2; fail "SIG$sig: the console did not close normally"; }
  # Every line is the script's own note or the console's figures.
  stray=$(grep -v -e '^zant: ' "$E2E_TMP/run.err" || true)
  [ -z "$stray" ] || fail "SIG$sig: stray output: $stray"
done
echo "PASS"
