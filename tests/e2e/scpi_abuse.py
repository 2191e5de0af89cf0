"""What no client should do, sent to the real console by scpi_abuse.sh:
random bytes, a 10 MiB line, 100 connections at once, replies left
unread, long lines of commands without pause (the client closing while
they still run); after each, a pyvisa client is still answered.
scpi_abuse.py PORT STEP; a failed check exits non-zero."""
import random
import select
import socket
import sys
import threading
import time

import pyvisa

PORT = int(sys.argv[1])
STEP = sys.argv[2]
ADDRESS = ("127.0.0.1", PORT)
rm = pyvisa.ResourceManager("@py")


def check(cond, what):
    if not cond:
        print(f"FAIL: {what}", file=sys.stderr)
        sys.exit(1)


def visa():
    return rm.open_resource(f"TCPIP::127.0.0.1::{PORT}::SOCKET", read_termination="\n", timeout=10000)


def answered():
    # The server may not have seen the previous clients go yet: a ninth
    # client is closed at once; it tries again (long, for the sanitizer
    # builds on a loaded machine).
    deadline = time.monotonic() + 30
    while True:
        try:
            inst = visa()
            idn = inst.query("*IDN?")
            inst.close()
            break
        except (ConnectionError, pyvisa.errors.VisaIOError):
            check(time.monotonic() < deadline, "no place for a client after the others left")
            time.sleep(0.05)
    check(idn.startswith("ZANT,Console,0,"), "*IDN? afterwards")


def read_line(s, deadline):
    data = b""
    while b"\n" not in data:
        s.settimeout(max(0.01, deadline - time.monotonic()))
        chunk = s.recv(4096)
        check(chunk, "connection closed before a reply")
        data += chunk
    return data.split(b"\n", 1)[0].decode()


def random_bytes():
    s = socket.create_connection(ADDRESS, timeout=10)
    s.sendall(random.Random(17).randbytes(1 << 20))
    s.close()
    answered()


def long_line():
    inst = visa()
    inst.write("*CLS")
    s = socket.create_connection(ADDRESS, timeout=30)
    s.sendall(b"A" * (10 << 20) + b"\n*IDN?\n")
    deadline = time.monotonic() + 30
    check(read_line(s, deadline).startswith("ZANT,Console,0,"), "*IDN? after the long line")
    s.close()
    check(inst.query("SYST:ERR?") == '-363,"Input buffer overrun"', "-363 for the long line")
    check(inst.query("SYST:ERR?") == '0,"No error"', "one error only")
    inst.close()


def many_connections():
    socks = [socket.create_connection(ADDRESS, timeout=10) for _ in range(100)]
    closed = set()
    deadline = time.monotonic() + 10
    while len(closed) < 92 and time.monotonic() < deadline:
        ready, _, _ = select.select([s for s in socks if s not in closed], [], [], 0.1)
        for s in ready:
            if s.recv(1) == b"":
                closed.add(s)
    check(len(closed) == 92, f"{len(closed)} of 100 closed, want 92")
    for s in socks:
        if s not in closed:
            s.sendall(b"*IDN?\n")
            check(read_line(s, time.monotonic() + 10).startswith("ZANT,Console,0,"), "one of the eight")
    for s in socks:
        s.close()
    answered()


def all_places_free(n=8):
    """Whether n new clients are all answered at once: none of the places
    is held by another client."""
    socks = []
    try:
        for _ in range(n):
            socks.append(socket.create_connection(ADDRESS, timeout=5))
        for s in socks:
            s.sendall(b"*IDN?\n")
        deadline = time.monotonic() + 5
        for s in socks:
            data = b""
            while b"\n" not in data:
                s.settimeout(max(0.01, deadline - time.monotonic()))
                chunk = s.recv(4096)
                if not chunk:
                    return False
                data += chunk
        return True
    except OSError:
        return False
    finally:
        for s in socks:
            s.close()


def unread_replies():
    # The small receive buffer is set before connecting: made smaller after
    # the connection has offered a larger window, it drops what the server
    # sends within that window, and both ends stall in retransmission
    # back-off with nothing left for the server to read.
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.settimeout(10)
    s.connect(ADDRESS)
    queries = b"*IDN?;*IDN?;*IDN?;*IDN?;*IDN?;*IDN?;*IDN?;*IDN?\n" * 1000
    stop = threading.Event()

    def flood():
        while not stop.is_set():
            try:
                s.settimeout(1)
                s.sendall(queries)
            except socket.timeout:
                pass
            except OSError:
                return

    sender = threading.Thread(target=flood, daemon=True)
    sender.start()
    # Seen from the server's side: the flooding client's place is given up.
    deadline = time.monotonic() + 60
    while not all_places_free():
        check(time.monotonic() < deadline, "a client that reads nothing was not closed")
        time.sleep(0.2)
    stop.set()
    sender.join(5)
    s.close()
    answered()


def flood():
    """One client sends lines of 8000 mode changes, which take the console
    about two seconds each, and closes while they still run; another's
    *IDN? waits a turn meanwhile, not a line. What the closed client sent
    runs to its end."""
    line = b"MODE 1;" * 8000 + b"\n"
    s = socket.create_connection(ADDRESS, timeout=30)
    s.sendall(line * 4 + b"MODE 2\n")
    inst = visa()
    inst.write("*CLS")
    waits = []
    for _ in range(10):
        t0 = time.monotonic()
        check(inst.query("*IDN?").startswith("ZANT,Console,0,"), "*IDN? beside the flood")
        waits.append(time.monotonic() - t0)
    check(inst.query("MODE?") == "1", "the flood ran out before the client closed")
    s.close()
    waits.sort()
    print(f"flood: *IDN? waited {1e3 * waits[5]:.1f} ms (median), {1e3 * waits[-1]:.1f} ms (longest)")
    check(waits[-1] < 1.0, f"*IDN? waited {waits[-1]:.3f} s beside the flood")
    deadline = time.monotonic() + 120
    while inst.query("MODE?") != "2":
        check(time.monotonic() < deadline, "what the flooding client sent did not run to its end")
        time.sleep(0.2)
    check(inst.query("SYST:ERR?") == '0,"No error"', "an error from the flood")
    inst.close()
    answered()


def status_after_click():
    inst = visa()
    deadline = time.monotonic() + 10
    status = ""
    while time.monotonic() < deadline and status != '" 12 1241/1683"':
        status = inst.query("DISP:STAT?")
        time.sleep(0.05)
    check(status == '" 12 1241/1683"', f"status after the click on channel 12: {status!r}")


{"random": random_bytes, "line": long_line, "connections": many_connections, "unread": unread_replies,
 "flood": flood, "click": status_after_click}[STEP]()
print(f"{STEP}: ok")
