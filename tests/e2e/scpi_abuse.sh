# What no client should send: random bytes, a 10 MiB line, 100 connections
# at once, queries whose replies are never read. The console keeps
# answering *IDN? after each, still answers a click (its status text read
# back over SCPI), and exits cleanly.
source "$(dirname "$0")/lib.bash"
PY="/usr/bin/python3 $(dirname "$0")/scpi_abuse.py"
PORT=$(e2e_free_port)
e2e_start_zant --scpi=127.0.0.1:"$PORT"
for step in random line connections unread; do
  $PY "$PORT" "$step" || fail "$step"
done
/usr/bin/python3 -c '
import sys, pyvisa
i = pyvisa.ResourceManager("@py").open_resource(f"TCPIP::127.0.0.1::{sys.argv[1]}::SOCKET", read_termination="\n")
i.write("*RST")
assert i.query("MODE?") == "0"' "$PORT" || fail "*RST"
e2e_click $((158 + 44)) $((448 + 16))   # FreeButton12
$PY "$PORT" click || fail "click after the abuse"
e2e_close_expect "$ZANT_WIN" 0
echo "PASS"
