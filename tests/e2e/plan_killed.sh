# A plan run with a report killed (SIGKILL) in the middle: report.json holds
# the steps done so far, valid, its verdict still "running", and
# recording.flac reads back with the call the run sent.
source "$(dirname "$0")/lib.bash"
DECODE=$(dirname "$ZANT")/zant-decode
plan=$E2E_TMP/long.toml
printf 'title = "killed"\nmode = 1\n[[step]]\nsend = "channel 12"\n[[step]]\nwait = 60\n' >"$plan"
report=$E2E_TMP/report
e2e_start_zant --run "$plan" --report "$report" --exit-when-done
# Killed in the minute's wait, once the first step is in report.json.
deadline=$((SECONDS + 20))
until /usr/bin/python3 -c 'import json,sys; sys.exit(len(json.load(open(sys.argv[1]))["steps"]) < 1)' \
  "$report/report.json" 2>/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || { cat "$E2E_TMP/zant.err" >&2; fail "the first step never reached report.json"; }
  sleep 0.05
done
# The file keeps what came more than a second before the kill: the call is
# on it once the recorder has written its end.
until "$DECODE" --json "$report/recording.flac" 2>/dev/null | grep -q '"channel":12'; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the call never reached recording.flac"
  sleep 0.2
done
kill -9 "$ZANT_PID"
wait "$ZANT_PID" 2>/dev/null || true
ZANT_PID=
"$DECODE" --json "$report/recording.flac" >"$E2E_TMP/decoded.jsonl" || fail "zant-decode on the killed run's recording: exit $?"
/usr/bin/python3 - "$report/report.json" "$E2E_TMP/decoded.jsonl" <<'PY' || fail "what the killed run left"
import json, sys
r = json.load(open(sys.argv[1]))
assert r["verdict"] == "running", r["verdict"]
assert [(s["kind"], s["verdict"]) for s in r["steps"]] == [("send", "pass")], r["steps"]
heard = [json.loads(l) for l in open(sys.argv[2]) if l.strip()]
assert [(h["kind"], h.get("channel")) for h in heard] == [("channel", 12)], heard
PY
echo "PASS"
