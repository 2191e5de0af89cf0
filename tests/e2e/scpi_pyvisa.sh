# Remote control with pyvisa (Debian's, pure-Python backend) against the
# real console: identity, a mode-1 call of channel 27 waited for with *OPC?
# and recorded sample for sample, the refusals with their codes (and
# silence), the README's example (twice), a 4 s service call that *OPC?
# outlasts while a second client is answered, the pilot switched by TRAN/REC
# (each refused while disabled) and press-to-talk; then a polite close.
source "$(dirname "$0")/lib.bash"
PY="/usr/bin/python3 $(dirname "$0")/scpi_pyvisa.py"
PORT=$(e2e_free_port)
e2e_start_zant --scpi=127.0.0.1:"$PORT"
grep -q SCPI "$E2E_TMP/zant.err" && { cat "$E2E_TMP/zant.err" >&2; fail "a warning about a loopback listener"; }
$PY "$PORT" identity || fail "identity"

e2e_record_start
$PY "$PORT" call27 || fail "channel 27 in mode 1"
# A quarter second more after the answer: the silence after the call.
e2e_record_wait 11025 "$(e2e_record_size)"
e2e_record_stop
"$TOOLS/seqcheck" "$E2E_TMP/rec.raw" 1071 1479 10 5 0 || fail "channel 27 of mode 1 not sent exactly"
$PY "$PORT" heard || fail "recognised calls"

e2e_record_start
$PY "$PORT" refusals || fail "refusals"
e2e_record_stop
/usr/bin/python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(any(d))' "$E2E_TMP/rec.raw" ||
  fail "something was sent during the refusals"

$PY "$PORT" readme || fail "the README's example"
$PY "$PORT" service || fail "service call and a second client"
$PY "$PORT" pilot || fail "pilot"
e2e_close_expect "$ZANT_WIN" 0
echo "PASS"
