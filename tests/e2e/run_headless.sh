# scripts/run on a machine with neither a display nor a sound server: it
# starts a private sound server, a virtual display and a VNC server that only
# this machine can reach, says how to connect, and the console shows on that
# display (read back through the VNC server itself). Closing the window ends
# the script and everything it started.
source "$(dirname "$0")/lib.bash"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
RUN_PID=
pulse_dir=

# Whatever is left of the script's process group goes, also after a failure.
headless_cleanup() {
  if [ -n "$RUN_PID" ] && pgrep -g "$RUN_PID" >/dev/null; then
    kill -TERM -- -"$RUN_PID" 2>/dev/null || true
    sleep 1
    kill -KILL -- -"$RUN_PID" 2>/dev/null || true
  fi
  [ -n "$pulse_dir" ] && rm -rf "$pulse_dir"
  e2e_cleanup
}
trap headless_cleanup EXIT

port=
for p in $(seq 5990 6090); do
  if [ -z "$(ss -Hltn "sport = :$p")" ]; then port=$p; break; fi
done
[ -n "$port" ] || fail "no free port for the VNC server"

# 1. The script in a process group of its own, without DISPLAY and PULSE_SERVER
#    (only in its subshell: the test's own X and sound servers stay as they are).
set -m
(
  unset DISPLAY PULSE_SERVER
  export ZANT_EXE=$ZANT ZANT_VNC_PORT=$port
  exec "$ROOT/scripts/run"
) >"$E2E_TMP/run.out" 2>"$E2E_TMP/run.err" &
RUN_PID=$!
set +m

# 2. It says where the console is and how to connect.
for i in $(seq 200); do
  grep -q "connect with a VNC viewer" "$E2E_TMP/run.err" && break
  kill -0 "$RUN_PID" 2>/dev/null || { cat "$E2E_TMP/run.err" >&2; fail "scripts/run ended early"; }
  sleep 0.1
done
cat "$E2E_TMP/run.err" >&2
grep -q "connect with a VNC viewer to 127.0.0.1:$port" "$E2E_TMP/run.err" || fail "no connection hint for port $port"
grep -q "started a private one" "$E2E_TMP/run.err" || fail "no private sound server reported"
display=$(sed -n 's/.*runs on virtual display \(:[0-9]*\).*/\1/p' "$E2E_TMP/run.err")
[ -n "$display" ] || fail "virtual display not named"
pulse_dir=$(sed -n 's|.*started a private one (unix:\(.*\)/run/native).*|\1|p' "$E2E_TMP/run.err")

# 3. The VNC server listens on the loopback addresses only.
for i in $(seq 50); do [ -n "$(ss -Hltn "sport = :$port")" ] && break; sleep 0.1; done
listening=$(ss -Hltn "sport = :$port" | awk '{print $4}')
[ -n "$listening" ] || fail "nothing listens on port $port"
echo "$listening" | grep -qvE '^(127\.0\.0\.1|\[::1\]):' && fail "VNC server reachable from outside: $listening"

# 4. The console window is shown on the virtual display.
win=$(DISPLAY=$display xdotool search --sync --onlyvisible --name '^ЗАНТ$' | head -1)
[ -n "$win" ] || fail "no console window on $display"
DISPLAY=$display xdotool mousemove --sync 1279 1023   # pointer off the window

# 5. The screen through VNC: the console's client area at (535, 202).
"$TOOLS/vncgrab" 127.0.0.1 "$port" "$E2E_TMP/screen.png" | grep -qx '1280x1024' || fail "VNC capture failed"
cx=535 cy=202
declare -A want=(
  [100,100]="0,0,0"                                     # bare screen
  [$((cx + 300)),$((cy + 487))]="128,128,128"           # window background
  [$((cx + 3)),$((cy + 233))]="255,255,255"             # console frame, highlight line
  [$((cx + 42)),$((cy + 340))]="79,103,143"             # FreeButton2's face in mode 0
  [$((cx + 46)),$((cy + 320))]="119,143,183"            # its top row over FreeButton1
  [$((cx + 128)),$((cy + 511))]="123,123,123"           # receive over transmit
  [$((cx + 127)),$((cy + 511))]="194,198,202"           # transmit's drop shadow
)
got=$("$TOOLS/pngpixels" "$E2E_TMP/screen.png" "${!want[@]}") || fail "pixel read-back failed"
for point in "${!want[@]}"; do
  echo "$got" | grep -qx "$point ${want[$point]}" || fail "pixel $point: $(echo "$got" | grep "^$point ") want ${want[$point]}"
done

# 6. Closing the window ends the console and the script with code 0, and
#    the sound server, the display and the VNC server are gone.
DISPLAY=$display "$TOOLS/xclose" "$win"
for i in $(seq 100); do kill -0 "$RUN_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$RUN_PID" 2>/dev/null && fail "scripts/run still running 10 s after the close"
rc=0
wait "$RUN_PID" || rc=$?
[ "$rc" = 0 ] || fail "scripts/run exit code $rc"
left=$(pgrep -g "$RUN_PID" || true)
[ -z "$left" ] || fail "left running: $(ps -o pid,cmd -p "$(echo $left | tr ' ' ,)")"
[ -z "$(ss -Hltn "sport = :$port")" ] || fail "VNC port $port still open"
[ ! -e "/tmp/.X${display#:}-lock" ] || fail "virtual display $display still there"
[ -z "$pulse_dir" ] || [ ! -e "$pulse_dir" ] || fail "sound server directory $pulse_dir left behind"
echo "PASS"
