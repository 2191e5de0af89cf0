# The console started with --print-calls --journal hears its own calls (the
# private server's sink monitor is its input): channel 12 in mode 0 and
# channel 27 in mode 1 come out as JSON lines with the right channel and
# mode and the time of day of the first one's click, and the journal window
# shows them; a row selected and copied reads back as text.
source "$(dirname "$0")/lib.bash"
"$ZANT" --print-calls --journal >"$E2E_TMP/zant.out" 2>"$E2E_TMP/zant.err" &
ZANT_PID=$!
ZANT_WIN=$(e2e_window "ЗАНТ" 15) || { cat "$E2E_TMP/zant.err" >&2; fail "console window did not appear"; }
JOURNAL_WIN=$(e2e_window "Журнал приёма" 15) || fail "journal window did not appear"

# The journal lies within the screen, clear of the console window.
geometry() {  # window -> "x y w h"
  xdotool getwindowgeometry --shell "$1" | sed -n 's/^[XYWIDTHEG]*=//p' | tr '\n' ' '
  echo
}
read -r sw sh < <(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
read -r jx jy jw jh < <(geometry "$JOURNAL_WIN")
read -r cx cy cw ch < <(geometry "$ZANT_WIN")
[ "$jx" -ge 0 ] && [ "$jy" -ge 0 ] && [ $((jx + jw)) -le "$sw" ] && [ $((jy + jh)) -le "$sh" ] ||
  fail "journal at $jx,$jy ${jw}x$jh runs off the ${sw}x$sh screen"
[ $((jx + jw)) -le "$cx" ] || [ "$jx" -ge $((cx + cw)) ] || [ $((jy + jh)) -le "$cy" ] || [ "$jy" -ge $((cy + ch)) ] ||
  fail "journal at $jx,$jy ${jw}x$jh covers the console at $cx,$cy ${cw}x$ch"

# Waits up to $2 seconds for a line matching $1 in the console's output.
wait_line() {
  local i
  for i in $(seq $(($2 * 20))); do
    grep -q "$1" "$E2E_TMP/zant.out" && return 0
    sleep 0.05
  done
  cat "$E2E_TMP/zant.out" >&2
  return 1
}
clicked=$(date +%s%3N)
e2e_click $((158 + 44)) $((448 + 16))   # FreeButton12, mode 0
wait_line '"kind":"channel","modes":\[0\],"channel":12,.*"hz":1241.0[0-9],.*"hz":1683.0[0-9],' 10 ||
  fail "channel 12 of mode 0 not printed"
# Its time of day: the call's first sample, after the click (but for the
# null sink's cycle: it mixes up to a cycle ahead of its pace, and the
# capture's clock follows its earliest blocks) and well within a second of
# it (the record itself comes once the call has ended).
time=$(sed -n 's/.*"channel":12,"start":[0-9.]*,"time":"\([^"]*\)".*/\1/p' "$E2E_TMP/zant.out")
echo "$time" | grep -Eq '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2}$' ||
  fail "time '$time'"
after=$(($(date -d "$time" +%s%3N) - clicked))
echo "first sample $after ms after the click"
[ "$after" -ge -25 ] && [ "$after" -le 1000 ] || fail "time $time is $after ms after the click"
e2e_click $((232 + 90)) $((240 + 16))   # mode 1 ("С Р 34 - С И П 1")
e2e_click $((520 + 44)) $((352 + 16))   # FreeButton27
wait_line '"kind":"channel","modes":\[1\],"channel":27,.*"hz":1071.0[0-9],.*"hz":1479.0[0-9],' 10 ||
  fail "channel 27 of mode 1 not printed"
# Nothing but these two calls was heard so far (and, below, to the end).
[ "$(grep -c '"kind"' "$E2E_TMP/zant.out")" = 2 ] || { cat "$E2E_TMP/zant.out" >&2; fail "other records"; }

# The newest row (channel 27) is on top: select it and copy.
geo=$(xdotool getwindowgeometry --shell "$JOURNAL_WIN")
jx=$(echo "$geo" | sed -n 's/^X=//p'); jy=$(echo "$geo" | sed -n 's/^Y=//p')
# Slow builds (the sanitizers) may take the first copy before the click has
# selected the row, and the clipboard reader takes a while to start: the copy
# is asked again every three seconds, up to a deadline.
want_row=$'^[0-9:.]*\tchannel\t1\t27\t1071.0[0-9]\t250.1\t'
row=
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
  # Below the tool bar and the header.
  xdotool mousemove $((jx + 40)) $((jy + 72)) sleep 0.1 click 1 sleep 0.2 key ctrl+c
  again=$((SECONDS + 3))
  while [ "$SECONDS" -lt "$again" ]; do
    row=$("$TOOLS/clipread" 2>/dev/null || true)
    echo "$row" | grep -q "$want_row" && break 2
    sleep 0.1
  done
done
echo "$row" | grep -q "$want_row" || fail "copied row: '$row'"
e2e_close_expect "$ZANT_WIN" 0
# Records printed after the second call, up to the close, are extra too.
[ "$(grep -c '"kind"' "$E2E_TMP/zant.out")" = 2 ] || { cat "$E2E_TMP/zant.out" >&2; fail "other records by the close"; }
echo "PASS"
