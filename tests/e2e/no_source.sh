# A sound server without any recording source: the console refuses to start
# with "Can't open audio device. - 5 - 5" (5: no such entity) in a box titled
# "Application Error", shows no console window, and exits with code 1.
source "$(dirname "$0")/lib.bash"
dir=$E2E_TMP/pulse
mkdir -p "$dir/run"
echo "load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/run/native" >"$dir/default.pa"
XDG_RUNTIME_DIR=$dir/run PULSE_RUNTIME_PATH=$dir/run HOME=$dir \
  pulseaudio -n -F "$dir/default.pa" --daemonize=no --exit-idle-time=-1 --log-target=file:"$dir/pulse.log" \
  >/dev/null 2>&1 &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true; wait $SERVER_PID 2>/dev/null || true; e2e_cleanup' EXIT
export PULSE_SERVER=unix:$dir/run/native
for i in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || fail "the server without sources did not start"
[ -z "$(pactl list short sources)" ] || fail "the server has a source"
"$ZANT" >"$E2E_TMP/zant.out" 2>"$E2E_TMP/zant.err" &
ZANT_PID=$!
box=$(e2e_window "Application Error" 15) || fail "no error box"
xdotool search --onlyvisible --name '^ЗАНТ$' >/dev/null 2>&1 && fail "the console window was shown"
# The box carries the message with the code in decimal and in hexadecimal.
text=$(xdotool getwindowname "$box")
[ "$text" = "Application Error" ] || fail "box titled '$text'"
e2e_close_expect "$box" 1
grep -q "Can't open audio device. - 5 - 5" "$E2E_TMP/zant.err" || fail "message not reported: $(cat "$E2E_TMP/zant.err")"
echo "PASS"
