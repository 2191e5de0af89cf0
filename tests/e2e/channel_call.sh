# A click on channel 12 in mode 0 sends 1241 Hz for 15 blocks then 1683 Hz
# for 15 blocks, sample for sample; a polite close exits with code 0.
source "$(dirname "$0")/lib.bash"
e2e_start_zant
geo=$(xdotool getwindowgeometry --shell "$ZANT_WIN")
echo "$geo" | grep -q '^X=535$' || fail "window not at x 535: $geo"
echo "$geo" | grep -q '^Y=202$' || fail "window not at y 202: $geo"
echo "$geo" | grep -q '^WIDTH=621$' || fail "client width: $geo"
echo "$geo" | grep -q '^HEIGHT=537$' || fail "client height: $geo"
e2e_record_start
e2e_click $((158 + 44)) $((448 + 16))   # FreeButton12
sleep 2.5
e2e_record_stop
"$TOOLS/seqcheck" "$E2E_TMP/rec.raw" 1241 1683 30 15 0 || fail "channel 12 not sent exactly"
e2e_close_expect "$ZANT_WIN" 0
echo "PASS"
