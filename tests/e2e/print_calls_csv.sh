# The console started with --print-calls=csv: the header row at once, then
# the call it hears (channel 12 of mode 0) as one CSV row that Python's csv
# module reads under that header, with its time of day.
source "$(dirname "$0")/lib.bash"
e2e_start_zant --print-calls=csv
wait_rows() {  # $1 lines (the header included), within 10 seconds
  local i
  for i in $(seq 200); do
    [ "$(grep -c $'\r$' "$E2E_TMP/zant.out")" -ge "$1" ] && return 0
    sleep 0.05
  done
  cat "$E2E_TMP/zant.out" >&2
  return 1
}
wait_rows 1 || fail "no header row"
e2e_click $((158 + 44)) $((448 + 16))   # FreeButton12, mode 0
wait_rows 2 || fail "no row for channel 12"
e2e_close_expect "$ZANT_WIN" 0
/usr/bin/python3 - "$E2E_TMP/zant.out" <<'PY' || fail "CSV read back: $(cat "$E2E_TMP/zant.out")"
import csv, datetime, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    raw = f.read()
assert raw.endswith("\r\n") and "\n" not in raw.replace("\r\n", ""), "lines end with CR LF only"
rows = list(csv.DictReader(raw.splitlines(keepends=True), strict=True))
assert len(rows) == 1, rows
r = rows[0]
assert (r["kind"], r["modes"], r["channel"], r["service"]) == ("channel", "0", "12", ""), r
assert abs(float(r["tone1_hz"]) - 1241) < 0.1 and abs(float(r["tone2_hz"]) - 1683) < 0.1, r
assert r["tone1_plan_hz"] == "1241.00" and r["gap_ms"] != "", r
t = datetime.datetime.fromisoformat(r["time"])
age = (datetime.datetime.now(datetime.timezone.utc) - t).total_seconds()
assert t.utcoffset() is not None and 0 < age < 30, (r["time"], age)
print("row:", r["kind"], r["channel"], r["time"])
PY
echo "PASS"
