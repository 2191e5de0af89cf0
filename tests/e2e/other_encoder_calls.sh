# Calls as another maker's encoder sends them (tones 15 % shorter or 18 %
# longer, a pause between the tones, raised-cosine edges, the second tone
# 6 dB quieter, each tone up to 0.5 % off) played into the private server's
# sink: the console (--print-calls --journal --scpi) hears them through the
# sink's monitor, and its printed lines, its DECode:NEXT? answers and its
# journal's rows give the same records as zant-decode on the same file:
# kind, number, modes, plan and errors, starts all shifted by the one
# play offset.
source "$(dirname "$0")/lib.bash"
HERE=$(dirname "$0")
DECODE=$(dirname "$ZANT")/zant-decode
/usr/bin/python3 "$HERE/other_encoder.py" make "$E2E_TMP/calls.wav" || fail "the calls were not made"
"$DECODE" --json "$E2E_TMP/calls.wav" >"$E2E_TMP/file.jsonl" || fail "zant-decode: exit $?"

PORT=$(e2e_free_port)
e2e_start_zant --print-calls --journal --scpi=127.0.0.1:"$PORT"
JOURNAL_WIN=$(e2e_window "Журнал приёма" 15) || fail "journal window did not appear"
# The console's capture reads the monitor once its record stream is there.
deadline=$((SECONDS + 15))
until pactl list short source-outputs 2>/dev/null | grep -q .; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the console's capture did not start"
  sleep 0.05
done
paplay "$E2E_TMP/calls.wav" || fail "paplay: exit $?"

calls=$(wc -l <"$E2E_TMP/file.jsonl")
deadline=$((SECONDS + 10))
until [ "$(grep -c '"kind"' "$E2E_TMP/zant.out")" -ge "$calls" ]; do
  [ "$SECONDS" -lt "$deadline" ] || { cat "$E2E_TMP/zant.out" >&2; fail "the console printed too few records"; }
  sleep 0.05
done
grep '"kind"' "$E2E_TMP/zant.out" >"$E2E_TMP/printed.jsonl"

# The remote clients' queue holds the same records, and no more.
/usr/bin/python3 - "$PORT" "$calls" >"$E2E_TMP/scpi.jsonl" <<'PY' || fail "DECode:NEXT?"
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
f = s.makefile("rw", encoding="utf-8", newline="\n")
for _ in range(int(sys.argv[2])):
    f.write("DEC:NEXT? 5\n")
    f.flush()
    print(f.readline().rstrip("\n"))
f.write("DEC:COUN?\n")
f.flush()
left = f.readline().strip()
assert left == "0", "records left in the queue: " + left
PY

# Every row of the journal, selected and copied (asked again every three
# seconds, as slow builds may take the first copy before the selection).
geo=$(xdotool getwindowgeometry --shell "$JOURNAL_WIN")
jx=$(echo "$geo" | sed -n 's/^X=//p'); jy=$(echo "$geo" | sed -n 's/^Y=//p')
rows=
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
  xdotool mousemove $((jx + 40)) $((jy + 29 + 40)) sleep 0.1 click 1 sleep 0.2 key ctrl+a sleep 0.1 key ctrl+c
  again=$((SECONDS + 3))
  while [ "$SECONDS" -lt "$again" ]; do
    rows=$("$TOOLS/clipread" 2>/dev/null || true)
    [ "$(printf '%s\n' "$rows" | grep -c .)" = "$calls" ] && break 2
    sleep 0.1
  done
done
printf '%s\n' "$rows" >"$E2E_TMP/journal.tsv"

/usr/bin/python3 "$HERE/other_encoder.py" check "$E2E_TMP/file.jsonl" "$E2E_TMP/printed.jsonl" \
  "$E2E_TMP/scpi.jsonl" "$E2E_TMP/journal.tsv" || fail "the live records differ from zant-decode's"
e2e_close_expect "$ZANT_WIN" 0
# Nothing else was heard up to the close.
[ "$(grep -c '"kind"' "$E2E_TMP/zant.out")" = "$calls" ] || { cat "$E2E_TMP/zant.out" >&2; fail "other records"; }
echo "PASS"
