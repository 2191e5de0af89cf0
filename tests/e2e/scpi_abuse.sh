# What no client should send: random bytes, a 10 MiB line, 100 connections
# at once (each one beyond the limit said on standard error), queries whose
# replies are never read, long lines of commands without pause. The console
# keeps answering *IDN? after each and beside the flood, still answers a
# click (its status text read back over SCPI), leaves no warnings of its
# sockets, and exits cleanly.
source "$(dirname "$0")/lib.bash"
PY="/usr/bin/python3 $(dirname "$0")/scpi_abuse.py"
PORT=$(e2e_free_port)
e2e_start_zant --scpi=127.0.0.1:"$PORT"
for step in random line connections unread flood; do
  $PY "$PORT" "$step" || fail "$step"
done
[ "$(grep -c 'turned away: 8 clients are connected' "$E2E_TMP/zant.err")" -ge 92 ] ||
  fail "not one line per client turned away: $(head -5 "$E2E_TMP/zant.err")"
grep -q 'QIODevice\|QSocketNotifier' "$E2E_TMP/zant.err" && fail "warnings: $(grep 'QIODevice\|QSocketNotifier' "$E2E_TMP/zant.err" | head -3)"
/usr/bin/python3 -c '
import sys, pyvisa
i = pyvisa.ResourceManager("@py").open_resource(f"TCPIP::127.0.0.1::{sys.argv[1]}::SOCKET", read_termination="\n")
i.write("*RST")
assert i.query("MODE?") == "0"' "$PORT" || fail "*RST"
e2e_click $((158 + 44)) $((448 + 16))   # FreeButton12
$PY "$PORT" click || fail "click after the abuse"
e2e_close_expect "$ZANT_WIN" 0
echo "PASS"
