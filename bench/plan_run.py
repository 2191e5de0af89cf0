"""Driver of bench/plan_run.sh: one console, one client, one condition.
  plan_run.py ZANT PORT run|journal|report
run: zant --run receiver-mode-0 --exit-when-done --scpi, every question
answered YES over SCPI as soon as it is asked; prints the run's seconds (the
first RUNNING or ASKING seen to PASS) and the console's CPU seconds over
that time. journal: zant --journal --scpi sent the same 28 channel calls,
each followed by the same queries every 10 ms as the run's client makes
while the call plays, then *OPC?, as the baseline; prints its seconds and CPU seconds likewise. A failure prints
FAILED and exits non-zero. report: the run with --report into a new
folder; prints the seconds from its start to the console's exit (the
report written) and the report's size in bytes, all files and the PDF."""
import os
import socket
import subprocess
import sys
import time

ZANT, PORT, MODE = sys.argv[1], int(sys.argv[2]), sys.argv[3]
TICK = os.sysconf("SC_CLK_TCK")


def failed(why):
    print(f"FAILED {why}")
    sys.exit(1)


def cpu_s(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


class Closed(Exception):
    pass


class Client:
    def __init__(self):
        deadline = time.monotonic() + 20
        while True:
            try:
                self.s = socket.create_connection(("127.0.0.1", PORT), timeout=30)
                break
            except OSError:
                if time.monotonic() > deadline:
                    failed("no SCPI server")
                time.sleep(0.05)
        self.buf = b""

    def query(self, line):
        self.s.sendall(line.encode() + b"\n")
        while b"\n" not in self.buf:
            chunk = self.s.recv(65536)
            if not chunk:
                raise Closed()
            self.buf += chunk
        reply, self.buf = self.buf.split(b"\n", 1)
        return reply.decode()

    def write(self, line):
        self.s.sendall(line.encode() + b"\n")


args = ["--scpi=127.0.0.1:%d" % PORT]
args += ["--run", "receiver-mode-0", "--exit-when-done"] if MODE in ("run", "report") else ["--journal"]
if MODE == "report":
    import tempfile
    report_dir = os.path.join(tempfile.mkdtemp(prefix="zant-bench-report."), "report")
    args += ["--report", report_dir]
proc = subprocess.Popen([ZANT] + args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
c = Client()
if MODE in ("run", "report"):
    # --exit-when-done closes the console, and the connection, as soon as
    # the run has ended: its end is the last answer's effect, or PASS.
    start, state = None, ""
    deadline = time.monotonic() + 300
    try:
        while time.monotonic() < deadline:
            state = c.query("CHEC:STAT?")
            if start is None and state in ("RUNNING", "ASKING"):
                start, cpu0 = time.monotonic(), cpu_s(proc.pid)
            if state == "ASKING":
                c.write("CHEC:ANSW YES")
            elif state in ("PASS", "FAIL"):
                break
            end, cpu1 = time.monotonic(), cpu_s(proc.pid)
            time.sleep(0.01)
    except (Closed, OSError):
        state = "closed"
    if state == "FAIL" or start is None:
        failed(f"the run ended {state}")
    rc = proc.wait(timeout=20)
    if rc != 0:
        failed(f"exit code {rc}")
    if MODE == "report":
        # Start to the report on the disk: the console exits once it is written.
        end = time.monotonic()
        names = sorted(os.listdir(report_dir))
        if names != ["recording.flac", "report.csv", "report.json", "report.pdf"]:
            failed(f"the report holds {names}")
        size = sum(os.path.getsize(os.path.join(report_dir, n)) for n in names)
        pdf = os.path.getsize(os.path.join(report_dir, "report.pdf"))
        print(f"{end - start:.3f} {size} {pdf}")
        sys.exit(0)
else:
    channels = [n for n in range(1, 31) if n not in (27, 28)]
    c.query("MODE 0;*OPC?")
    start, cpu0 = time.monotonic(), cpu_s(proc.pid)
    for n in channels:
        # The same load of queries as the run's client puts on the server:
        # one every 10 ms while the call plays, then its end.
        c.write(f"CHAN {n}")
        played = time.monotonic() + 1.5
        while time.monotonic() < played:
            c.query("CHEC:STAT?")
            time.sleep(0.01)
        c.query("*OPC?")
    end, cpu1 = time.monotonic(), cpu_s(proc.pid)
    proc.terminate()
    proc.wait(timeout=20)
print(f"{end - start:.3f} {cpu1 - cpu0:.3f}")
