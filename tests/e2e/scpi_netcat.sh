# Clients that send their commands and then their end of stream, against
# the real console listening at a host name (--scpi=localhost:PORT): netcat
# with -N (shuts its side at the end of its input) and with -q 1, and a
# Python socket that shuts its sending side. Every one gets all its
# answers, each time, and then the close; what it sent takes effect.
# Then a limit of two clients (--scpi-clients=2): the third is turned
# away with one line on standard error, lxi and pyvisa as that third.
source "$(dirname "$0")/lib.bash"
PORT=$(e2e_free_port)
e2e_start_zant --scpi=localhost:"$PORT"
IDN_RE='^ZANT,Console,0,[0-9]+\.[0-9]+\.[0-9]+$'

for how in "-N" "-q 1"; do
  for i in $(seq 20); do
    # shellcheck disable=SC2086  # the option and its value are two words
    got=$(printf '*IDN?\n' | timeout 10 nc $how localhost "$PORT") || fail "nc $how: exit $? (run $i)"
    [[ "$got" =~ $IDN_RE ]] || fail "nc $how: '*IDN?' gave '$got' (run $i)"
  done
  # shellcheck disable=SC2086
  got=$(printf 'MODE 2\nMODE?\n' | timeout 10 nc $how localhost "$PORT") || fail "nc $how: MODE exit $?"
  [ "$got" = 2 ] || fail "nc $how: 'MODE 2' then 'MODE?' gave '$got'"
  # shellcheck disable=SC2086
  got=$(printf 'SYSTEM:VERSION?\n' | timeout 10 nc $how localhost "$PORT") || fail "nc $how: SYST:VERS? exit $?"
  [ "$got" = 1999.0 ] || fail "nc $how: 'SYSTEM:VERSION?' gave '$got'"
  # shellcheck disable=SC2086
  got=$(printf 'MODE 0;MODE?' | timeout 10 nc $how localhost "$PORT") || fail "nc $how: exit $?"
  [ "$got" = 0 ] || fail "nc $how: 'MODE 0;MODE?' without a line feed gave '$got'"
done

/usr/bin/python3 - "$PORT" <<'PY' || fail "a Python client that shuts its side"
import socket, sys
for i in range(20):
    s = socket.create_connection(("localhost", int(sys.argv[1])), timeout=10)
    s.sendall(b"MODE 1\r\nMODE?;*IDN?\r\n*OPC?\r\n")
    s.shutdown(socket.SHUT_WR)
    data = b""
    while chunk := s.recv(4096):
        data += chunk
    s.close()
    lines = data.decode().split("\n")
    assert lines[0] == "1" and lines[1].startswith("ZANT,Console,0,") and lines[2:] == ["1", ""], (i, lines)
PY
e2e_close_expect "$ZANT_WIN" 0
grep -q 'turned away' "$E2E_TMP/zant.err" && fail "a client was turned away: $(cat "$E2E_TMP/zant.err")"

# Two places: two clients that stay, each one more turned away and said
# once: lxi, a plain socket, pyvisa.
PORT=$(e2e_free_port)
e2e_start_zant --scpi=127.0.0.1:"$PORT" --scpi-clients=2
# Each holder is answered once, says so in its file, and keeps its place
# until it is killed.
HOLDERS=()
for i in 1 2; do
  /usr/bin/python3 -c '
import socket, sys, time
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
s.sendall(b"*IDN?\n")
assert s.recv(100).startswith(b"ZANT,")
open(sys.argv[2], "w").close()
time.sleep(120)' "$PORT" "$E2E_TMP/holder$i" >/dev/null 2>&1 &
  HOLDERS+=($!)
done
trap 'kill "${HOLDERS[@]}" 2>/dev/null || true; e2e_cleanup' EXIT
for i in $(seq 200); do [ -e "$E2E_TMP/holder1" ] && [ -e "$E2E_TMP/holder2" ] && break; sleep 0.05; done
[ -e "$E2E_TMP/holder1" ] && [ -e "$E2E_TMP/holder2" ] || fail "two clients were not answered"
turned_away() { grep -c "^zant: SCPI client 127.0.0.1:[0-9]* turned away: 2 clients are connected" "$E2E_TMP/zant.err" || true; }
got=$(lxi scpi --address 127.0.0.1 --port "$PORT" --raw --timeout 2 '*IDN?' 2>&1 || true)
[[ "$got" =~ ZANT ]] && fail "a third client (lxi) was answered: $got"
[ "$(turned_away)" = 1 ] || fail "no line for the client turned away: $(cat "$E2E_TMP/zant.err")"
/usr/bin/python3 - "$PORT" <<'PY' || fail "more clients than places"
import socket, sys, pyvisa
port = int(sys.argv[1])
s = socket.create_connection(("127.0.0.1", port), timeout=5)
try:
    s.sendall(b"*IDN?\n")
    assert s.recv(100) == b"", "a third plain client was answered"
except ConnectionResetError:
    pass
s.close()
try:
    third = pyvisa.ResourceManager("@py").open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET",
                                                        read_termination="\n", timeout=2000)
    third.query("*IDN?")
    sys.exit("a third pyvisa client was answered")
except (pyvisa.errors.VisaIOError, ConnectionError):
    pass
PY
[ "$(turned_away)" = 3 ] || fail "not one line per client turned away: $(cat "$E2E_TMP/zant.err")"
# A place that comes free is taken.
kill "${HOLDERS[0]}"
for i in $(seq 100); do
  got=$(printf '*IDN?\n' | timeout 5 nc -N 127.0.0.1 "$PORT" || true)
  [[ "$got" =~ $IDN_RE ]] && break
  sleep 0.05
done
[[ "$got" =~ $IDN_RE ]] || fail "the place that came free was not taken"
kill "${HOLDERS[1]}" 2>/dev/null || true
e2e_close_expect "$ZANT_WIN" 0
echo "PASS"
