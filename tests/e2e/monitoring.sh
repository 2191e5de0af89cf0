# The real console hears a steady tone played into the sink: its window must
# show a red waveform across the whole width of the waveform view, as tall
# as the tone, and a spectrum whose highest point is the tone's bin; a
# polite close then exits with code 0.
source "$(dirname "$0")/lib.bash"
PLAY_PID=
trap '[ -n "$PLAY_PID" ] && kill "$PLAY_PID" 2>/dev/null; e2e_cleanup' EXIT

# Plot areas in window coordinates: the views' places on the window (316, 2,
# 300 x 167 and 2, 0, 311 x 169) less their margins (6 px around the
# waveform plot; 12 left and right, 6 above, 22 below the spectrum plot).
WAVE=(322 8 288 155)
SPEC=(14 6 287 141)
BIN=12                 # 1033.59375 Hz, exactly 12 cycles per 256 samples
PEAK=16000
# Column of bin k of 128: left + round((w - 1) k / 127).
peak_col=$(( SPEC[0] + (2 * (SPEC[2] - 1) * BIN + 127) / 254 ))
# Rows of +PEAK and -PEAK when the range is the tone's extent plus 10 % of
# its span on each side: 1/12 and 11/12 of the plot height from the top.
want_top=$(( WAVE[1] + (2 * (WAVE[3] - 1) + 12) / 24 ))
want_bottom=$(( WAVE[1] + (22 * (WAVE[3] - 1) + 12) / 24 ))

field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p"; }
near() { [ "$1" -ge $(($2 - 1)) ] && [ "$1" -le $(($2 + 1)) ]; }

e2e_start_zant
"$TOOLS/tonegen" 1033.59375 20 "$PEAK" |
  pacat --raw --format=s16le --rate=22050 --channels=1 --latency-msec=50 &
PLAY_PID=$!

# Up to 5 s for the tone to reach both views.
ok=
for i in $(seq 25); do
  sleep 0.2
  "$TOOLS/xshot" "$ZANT_WIN" "$E2E_TMP/shot.png" || fail "cannot grab the window"
  spec=$("$TOOLS/redline" "$E2E_TMP/shot.png" "${SPEC[@]}")
  wave=$("$TOOLS/redline" "$E2E_TMP/shot.png" "${WAVE[@]}")
  [ "$(echo "$spec" | field peak)" = "$peak_col" ] && near "$(echo "$wave" | field top)" "$want_top" &&
    { ok=1; break; }
done
echo "spectrum: $spec"
echo "waveform: $wave"
[ -n "$ok" ] || fail "tone not shown (spectrum peak wanted at column $peak_col, waveform top at row $want_top)"
[ "$(echo "$wave" | field columns)" = "${WAVE[2]}" ] || fail "waveform does not span the plot width"
near "$(echo "$wave" | field bottom)" "$want_bottom" || fail "waveform bottom not at row $want_bottom"
[ "$(echo "$wave" | field outside)" = 0 ] || fail "red outside the waveform plot"
[ "$(echo "$spec" | field columns)" = "${SPEC[2]}" ] || fail "spectrum does not span bins 0 to 127"
[ "$(echo "$spec" | field outside)" = 0 ] || fail "red outside the spectrum plot"

kill "$PLAY_PID" 2>/dev/null; wait "$PLAY_PID" 2>/dev/null || true; PLAY_PID=
e2e_close_expect "$ZANT_WIN" 0
echo "PASS"
