# The radio stand-in alone on the private server: a second stand-in plays
# the console's calls on a timetable; the first answers transmit with
# nothing, channel 12 with channel 12 0.8 % high after 0.5 s, and channel 7
# with channel 8 15 % short after 0.3 s. zant-decode on a recording of the
# sink's monitor finds exactly the calls and answers, off by the amounts
# asked, each answer after its delay; each stand-in names its own sound as
# an echo and answers it not.
source "$(dirname "$0")/lib.bash"
STANDIN=$TOOLS/radio_standin
DECODE=$(dirname "$ZANT")/zant-decode
RADIO_PID= CONSOLE_PID=
stop_standins() {
  for p in $RADIO_PID $CONSOLE_PID; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done
  RADIO_PID= CONSOLE_PID=
}
trap 'stop_standins; e2e_cleanup' EXIT

wait_line() {  # file, extended regex, seconds
  local deadline=$((SECONDS + $3))
  until grep -Eq "$2" "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || { cat "$1" >&2; fail "no line '$2' in $1"; }
    sleep 0.05
  done
}

e2e_record_start
"$STANDIN" "on channel 12 answer channel 12 hz=+0.8%" "on channel 7 answer channel 8 ms=-15% delay=0.3" \
  "on transmit answer nothing" >"$E2E_TMP/radio.out" 2>"$E2E_TMP/radio.err" &
RADIO_PID=$!
wait_line "$E2E_TMP/radio.out" '^ready$' 10
"$STANDIN" "at 0.2 send transmit" "at 1.0 send channel 12" "at 4.8 send channel 7" \
  >"$E2E_TMP/console.out" 2>"$E2E_TMP/console.err" &
CONSOLE_PID=$!
# The last answer heard back whole, and half a second more on the recording.
wait_line "$E2E_TMP/radio.out" '^echo channel 8$' 20
bytes=$(stat -c %s "$E2E_TMP/rec.raw")
deadline=$((SECONDS + 10))
until [ "$(stat -c %s "$E2E_TMP/rec.raw")" -ge $((bytes + 22050)) ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the recording stopped growing"
  sleep 0.05
done
stop_standins
e2e_record_stop
cat "$E2E_TMP/radio.out"
sox -q -t raw -r 22050 -e signed -b 16 -c 1 "$E2E_TMP/rec.raw" "$E2E_TMP/rec.wav" || fail "sox"
"$DECODE" --json "$E2E_TMP/rec.wav" >"$E2E_TMP/heard.jsonl" || fail "zant-decode: exit $?"

want="heard transmit at
silent transmit
heard channel 12 at
answer channel 12 hz=+0.8% at
echo channel 12
heard channel 7 at
answer channel 8 ms=-15% delay=0.3 at
echo channel 8"
[ "$(sed 's/ at [0-9.]*$/ at/' "$E2E_TMP/radio.out" | grep -v '^ready$')" = "$want" ] ||
  fail "the radio's lines differ from: $want"
grep -q '^ignored channel 12$' "$E2E_TMP/console.out" && grep -q '^echo channel 7$' "$E2E_TMP/console.out" ||
  { cat "$E2E_TMP/console.out" >&2; fail "the sending stand-in's lines"; }

/usr/bin/python3 - "$E2E_TMP/heard.jsonl" <<'PY' || fail "the answers on the recording"
import json, sys
rs = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
got = [(r["kind"], r.get("channel")) for r in rs]
# Nothing answered the transmit call: the next record is the next call.
want = [("transmit", None), ("channel", 12), ("channel", 12), ("channel", 7), ("channel", 8)]
assert got == want, f"records {got}, want {want}"
def end(r):
    return r["start"] + (sum(t["ms"] for t in r["tones"]) + r.get("gap_ms", 0)) / 1000
for call, answer, delay in ((rs[1], rs[2], 0.5), (rs[3], rs[4], 0.3)):
    after = answer["start"] - end(call)
    print(f"{answer['kind']} {answer['channel']}: {after:.3f} s after the call's end (delay {delay} s)")
    # Not before the delay; within the recogniser's and the server's latency after it.
    assert delay - 0.02 <= after <= delay + 0.6, f"answer {after:.3f} s after the call, delay {delay}"
for p in rs[1]["plan"] + rs[3]["plan"]:
    assert abs(p["hz_error_pct"]) < 0.01 and abs(p["ms_error_pct"]) < 1, rs
for p in rs[2]["plan"]:
    print(f"off frequency: {p['hz_error_pct']:+.3f} %")
    assert abs(p["hz_error_pct"] - 0.8) < 0.02, p
for p in rs[4]["plan"]:
    print(f"short: {p['ms_error_pct']:+.2f} %")
    assert abs(p["ms_error_pct"] + 15) < 1.5, p
PY
echo "PASS"
