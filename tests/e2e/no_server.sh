# Without a sound server the console refuses to start: an error box titled
# "Application Error", no console window, exit code 1 once the box is closed.
source "$(dirname "$0")/lib.bash"
export PULSE_SERVER=unix:$E2E_TMP/no-such-server
"$ZANT" >"$E2E_TMP/zant.out" 2>"$E2E_TMP/zant.err" &
ZANT_PID=$!
box=$(e2e_window "Application Error" 15) || fail "no error box"
xdotool search --onlyvisible --name '^ЗАНТ$' >/dev/null 2>&1 && fail "the console window was shown"
e2e_close_expect "$box" 1
grep -q "Can't open audio device. - [0-9]* - [0-9a-f]*$" "$E2E_TMP/zant.err" || fail "message not reported: $(cat "$E2E_TMP/zant.err")"
echo "PASS"
