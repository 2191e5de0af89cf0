# A plan run with its report against the radio stand-in, which answers as
# another radio would: channel 12 0.8 % high (the plan allows 0.5 %),
# channel 7 with channel 8, channel 3 with nothing. The console hears its
# own call first (a wait step lets it pass), then the answer. The run ends
# with exit code 3; report.json, report.csv and report.pdf give every step
# with its verdict and reason; recording.flac holds the answers where
# report.json says.
source "$(dirname "$0")/lib.bash"
STANDIN=$TOOLS/radio_standin
DECODE=$(dirname "$ZANT")/zant-decode
RADIO_PID=
trap '[ -n "$RADIO_PID" ] && kill "$RADIO_PID" 2>/dev/null; e2e_cleanup' EXIT

"$STANDIN" --mode 1 "on channel 12 answer channel 12 hz=+0.8% delay=1.2" "on channel 7 answer channel 8 delay=1.2" \
  "on channel 3 answer nothing" >"$E2E_TMP/radio.out" 2>"$E2E_TMP/radio.err" &
RADIO_PID=$!
deadline=$((SECONDS + 10))
until grep -qx ready "$E2E_TMP/radio.out"; do
  [ "$SECONDS" -lt "$deadline" ] || { cat "$E2E_TMP/radio.err" >&2; fail "the stand-in is not ready"; }
  sleep 0.05
done

plan=$E2E_TMP/radio.toml
{
  printf 'title = "Ответы радиостанции"\nmode = 1\n'
  for c in "12|6|hz_tolerance = 0.5" "7|6|" "3|3|"; do
    IFS='|' read -r channel within extra <<<"$c"
    printf '[[step]]\nsend = "channel %s"\n[[step]]\nwait = 1.0\n' "$channel"
    printf '[[step]]\nexpect = "channel %s"\nwithin = %s\n%s\n' "$channel" "$within" "$extra"
  done
} >"$plan"
report=$E2E_TMP/report
e2e_start_zant --run "$plan" --report "$report" --operator "Иванов И. И." --radio "РВ-1М №1234" --exit-when-done
deadline=$((SECONDS + 40))
while kill -0 "$ZANT_PID" 2>/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the run did not end within 40 s"
  sleep 0.1
done
rc=0
wait "$ZANT_PID" || rc=$?
ZANT_PID=
[ "$rc" = 3 ] || { cat "$E2E_TMP/zant.err" "$E2E_TMP/radio.out" >&2; fail "exit code $rc, want 3"; }
for f in report.json report.csv report.pdf recording.flac; do [ -s "$report/$f" ] || fail "no $f"; done
"$DECODE" --json "$report/recording.flac" >"$E2E_TMP/decoded.jsonl" || fail "zant-decode: exit $?"
pdftotext -raw "$report/report.pdf" "$E2E_TMP/report.txt" || fail "pdftotext"

/usr/bin/python3 - "$report" "$E2E_TMP/decoded.jsonl" "$E2E_TMP/report.txt" <<'PY' || fail "the report"
import csv, json, re, sys
report, decoded, text = sys.argv[1:]
r = json.load(open(f"{report}/report.json"))
assert r["verdict"] == "fail" and r["operator"] == "Иванов И. И." and r["radio"] == "РВ-1М №1234", r
steps = r["steps"]
assert [s["verdict"] for s in steps] == ["pass", "pass", "fail"] * 3, [s["verdict"] for s in steps]
reasons = [steps[i]["reason"] for i in (2, 5, 8)]
print("reasons:", reasons)
assert re.fullmatch(r"tone 1 \d+\.\d Hz is \+0\.8 % from \d+ Hz, limit 0\.5 %", reasons[0].split("; ")[0]), reasons[0]
assert reasons[1] == "channel 8 arrived, channel 7 expected", reasons[1]
assert reasons[2] == "nothing within 3 s", reasons[2]
for t in steps[2]["record"]["plan"]:
    assert abs(t["hz_error_pct"] - 0.8) < 0.02, t
# The answers are on the recording where the report puts them.
heard = [json.loads(l) for l in open(decoded) if l.strip()]
for i, channel in ((2, 12), (5, 8)):
    rec = steps[i]["record"]
    assert rec["channel"] == channel, rec
    assert steps[i]["recording_start_s"] <= rec["recording_s"] <= steps[i]["recording_end_s"], steps[i]
    near = [h for h in heard if abs(h["start"] - rec["recording_s"]) < 0.001]
    assert len(near) == 1 and near[0]["channel"] == channel, (rec["recording_s"], [h["start"] for h in heard])
rows = list(csv.DictReader(open(f"{report}/report.csv", encoding="utf-8", newline="")))
assert [row["verdict"] for row in rows] == [s["verdict"] for s in steps], rows
assert rows[5]["reason"] == reasons[1] and rows[5]["record_channel"] == "8", rows[5]
words = " ".join(open(text, encoding="utf-8").read().split())
for want in ("Ответы радиостанции", "Иванов И. И.", "РВ-1М №1234", "channel 7 expected", "nothing within 3 s"):
    assert want in words, f"{want!r} not in the PDF's text: {words}"
PY
echo "PASS"
