# Without a sound server the console refuses to start, with exit code 1 and
# no console window; standard error names the server's address and
# libpulse's reason. A person gets the error box titled "Application Error"
# (the exit follows its closing); a script (--print-calls, --scpi) and a
# platform with no visible screen get no box, only the message and the exit.
source "$(dirname "$0")/lib.bash"
export PULSE_SERVER=unix:$E2E_TMP/no-such-server
port=$(e2e_free_port)

# Each case: the Qt platform, the console's arguments, and whether a box waits.
cases=(
  "xcb||box"
  "xcb|--journal|box"
  "offscreen||none"
  "minimal||none"
  "xcb|--print-calls|none"
  "xcb|--scpi=127.0.0.1:$port|none"
  "xcb|--journal --print-calls|none"
  "offscreen|--print-calls|none"
)
for c in "${cases[@]}"; do
  IFS='|' read -r platform args want <<<"$c"
  what="$platform ${args:-(no options)}"
  # shellcheck disable=SC2086  # the arguments split into words
  QT_QPA_PLATFORM=$platform "$ZANT" $args >"$E2E_TMP/zant.out" 2>"$E2E_TMP/zant.err" &
  ZANT_PID=$!
  if [ "$want" = box ]; then
    box=$(e2e_window "Application Error" 15) || fail "$what: no error box"
    xdotool search --onlyvisible --name '^ЗАНТ$' >/dev/null 2>&1 && fail "$what: the console window was shown"
    e2e_close_expect "$box" 1
  else
    for i in $(seq 200); do kill -0 "$ZANT_PID" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$ZANT_PID" 2>/dev/null && fail "$what: still running 10 s later (a box waits?)"
    rc=0
    wait "$ZANT_PID" || rc=$?
    ZANT_PID=
    [ "$rc" = 1 ] || { cat "$E2E_TMP/zant.err" >&2; fail "$what: exit code $rc, want 1"; }
  fi
  grep -q "Can't open audio device. - [0-9]* - [0-9a-f]*$" "$E2E_TMP/zant.err" ||
    fail "$what: message not reported: $(cat "$E2E_TMP/zant.err")"
  grep -qF "sound server at unix:$E2E_TMP/no-such-server: Connection refused" "$E2E_TMP/zant.err" ||
    fail "$what: address and reason not reported: $(cat "$E2E_TMP/zant.err")"
  [ -s "$E2E_TMP/zant.out" ] && fail "$what: printed on standard output: $(cat "$E2E_TMP/zant.out")"
done
echo "PASS"
