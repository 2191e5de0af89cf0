# The sound server goes away while the console records, sends a call and runs
# the pilot: the console stays up and answers, says so once on standard
# error, and when a server listens again it records again by itself and the
# next call sounds, sample for sample; a polite close still exits with 0.
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/../../scripts/common.sh"
# The server the test run uses (ZANT_SERVER), a private one of the same kind.
if [ "${ZANT_SERVER:-pulseaudio}" = pipewire ]; then
  server_start() { zant_pipewire_start; }
  server_kill() { zant_pipewire_pulse_kill; }
  server_again() { zant_pipewire_pulse_again; }
  trap 'zant_pipewire_stop; e2e_cleanup' EXIT
else
  dir=$E2E_TMP/pulse
  server_start() { zant_pulse_start "$dir"; }
  server_kill() { kill -9 "$ZANT_PULSE_PID" 2>/dev/null || true; wait "$ZANT_PULSE_PID" 2>/dev/null || true; }
  server_again() { zant_pulse_start "$dir"; }
  trap 'server_kill; e2e_cleanup' EXIT
fi
server_start || fail "private server did not start"
recording_streams() { pactl list short source-outputs 2>/dev/null | wc -l; }

e2e_start_zant
sleep 0.5
[ "$(recording_streams)" -ge 1 ] || fail "the console does not record"
# 1. A call and the pilot, then the server dies under them.
e2e_click $((158 + 44)) $((448 + 16))   # FreeButton12
e2e_click $((80 + 24)) $((496 + 16))    # ПРД
sleep 0.4
server_kill
sleep 1
kill -0 "$ZANT_PID" 2>/dev/null || fail "the console died with the server"
[ "$(grep -c 'sound server lost' "$E2E_TMP/zant.err")" = 1 ] || fail "no single loss line: $(cat "$E2E_TMP/zant.err")"
# 2. Clicks while the server is away: handled at once, nothing hangs.
e2e_click $((128 + 24)) $((496 + 16))   # ПРМ
e2e_click $((158 + 44)) $((448 + 16))   # FreeButton12
e2e_click $((158 + 44)) $((448 + 16))   # FreeButton12
sleep 0.5
kill -0 "$ZANT_PID" 2>/dev/null || fail "the console died on clicks without a server"
# 3. A server again, on the same socket: recording resumes by itself.
server_again || fail "private server did not start again"
t_back=$(date +%s%N)
for i in $(seq 100); do [ "$(recording_streams)" -ge 1 ] && break; sleep 0.05; done
[ "$(recording_streams)" -ge 1 ] || fail "recording did not resume: $(cat "$E2E_TMP/zant.err")"
resumed_ms=$(( ($(date +%s%N) - t_back) / 1000000 ))
grep -q 'sound server is back' "$E2E_TMP/zant.err" || fail "no line about the server coming back"
# 4. The next call sounds exactly: the recording holds it whole (30 blocks
#    of 1103 samples) with half a second to spare for the click.
e2e_record_start
from=$(e2e_record_size)
e2e_click $((158 + 44)) $((448 + 16))   # FreeButton12
e2e_record_wait $(( (30 * 1103 + 11025) * 2 )) "$from"
e2e_record_stop
"$TOOLS/seqcheck" "$E2E_TMP/rec.raw" 1241 1683 30 15 0 || fail "channel 12 not sent exactly after the server came back"
e2e_close_expect "$ZANT_WIN" 0
# Over the whole run, one line for the loss and one for the return.
[ "$(grep -c 'sound server lost' "$E2E_TMP/zant.err")" = 1 ] || fail "not one loss line: $(cat "$E2E_TMP/zant.err")"
[ "$(grep -c 'sound server is back' "$E2E_TMP/zant.err")" = 1 ] || fail "not one return line: $(cat "$E2E_TMP/zant.err")"
echo "PASS (recording resumed ${resumed_ms} ms after the server answered again)"
