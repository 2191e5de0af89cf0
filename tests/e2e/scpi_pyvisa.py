"""Steps of the remote-control test, run by scpi_pyvisa.sh with Debian's
pyvisa and its pure-Python backend as the client (it ends what it writes
with CR LF).  scpi_pyvisa.py PORT STEP; a failed check exits non-zero."""
import datetime
import json
import os
import re
import subprocess
import sys
import threading
import time

import pyvisa

PORT = int(sys.argv[1])
STEP = sys.argv[2]
RESOURCE = f"TCPIP::127.0.0.1::{PORT}::SOCKET"
BLOCK_SECONDS = 1103 / 22050
rm = pyvisa.ResourceManager("@py")


def client(timeout_ms=10000):
    inst = rm.open_resource(RESOURCE, read_termination="\n", timeout=timeout_ms)
    return inst


def check(cond, what):
    if not cond:
        print(f"FAIL: {what}", file=sys.stderr)
        sys.exit(1)


def errors(inst):
    """The error queue, read out."""
    out = []
    while True:
        e = inst.query("SYST:ERR?")
        if e.startswith("0,"):
            return out
        out.append(e)


def identity():
    inst = client()
    idn = inst.query("*IDN?")
    check(re.fullmatch(r"ZANT,Console,0,\d+\.\d+\.\d+", idn), f"*IDN? gave {idn!r}")
    check(inst.query("SYST:VERS?") == "1999.0", "SYST:VERS?")


def call27():
    inst = client()
    check(inst.query("MODE 1;CHAN 27;*OPC?") == "1", "*OPC? after the call")
    status = inst.query("DISP:STAT?")
    check(status == '" 27 1071/1479"', f"DISP:STAT? gave {status!r}")
    check(inst.query("MODE?") == "1", "MODE?")


def next_call(inst, deadline_s=5):
    """The oldest recognised call not yet read, waited for with a deadline."""
    deadline = time.monotonic() + deadline_s
    while inst.query("DEC:COUN?") == "0":
        check(time.monotonic() < deadline, "no recognised call within the deadline")
        time.sleep(0.05)
    return json.loads(inst.query("DEC:NEXT?"))


def heard():
    inst = client()
    # The call of channel 27 sent by the step before, heard at the input.
    first = next_call(inst)
    check((first["kind"], first["channel"], first["modes"]) == ("channel", 27, [1]), f"first call heard: {first}")
    sent_at = datetime.datetime.now(datetime.timezone.utc)
    check(inst.query("CHAN 12;*OPC?") == "1", "*OPC? after channel 12")
    # The status text names the tones sent, e.g. '" 12 1241/1683"'.
    sent = [int(f) for f in inst.query("DISP:STAT?").strip('" ').split()[1].split("/")]
    second = next_call(inst)
    check((second["kind"], second["channel"], second["modes"]) == ("channel", 12, [1]), f"second call heard: {second}")
    check(all(abs(t["hz"] - f) < 0.05 for t, f in zip(second["tones"], sent)), f"tones {sent} heard as {second}")
    # Its time of day: the first sample, after the command was sent, but
    # for the null sink's cycle: it mixes up to a cycle ahead of its pace,
    # and the capture's clock follows its earliest blocks. PipeWire's null
    # sink renders a whole graph quantum ahead (seen: 72 ms).
    early = 0.1 if os.environ.get("ZANT_SERVER") == "pipewire" else 0.025
    after = (datetime.datetime.fromisoformat(second["time"]) - sent_at).total_seconds()
    check(-early <= after < 1, f"time {second['time']} is {after:.3f} s after the command")
    check(inst.query("DEC:COUN?") == "0" and inst.query("DEC:NEXT?") == "", "nothing else heard")


# Each refusal: its code, and the console as it was.
REFUSALS = [
    ("FOO", -113, "Undefined header"),
    ("CHAN", -109, "Missing parameter"),
    ("MODE 7", -222, "Data out of range"),
    ("CHAN 0", -222, "Data out of range"),
    ("CHAN 31", -222, "Data out of range"),
    ("SERV 5", -222, "Data out of range"),
    ("TALK MAYBE", -224, "Illegal parameter value"),
    ("CHAN 27", -221, "Settings conflict"),
    ("MODE 1 2", -102, "Syntax error"),
    ("*IDN? 5", -108, "Parameter not allowed"),
]


def refusals():
    inst = client()
    inst.write("MODE 0;*CLS")
    before = (inst.query("MODE?"), inst.query("DISP:STAT?"), inst.query("TALK?"), inst.query("PIL?"))
    for command, code, text in REFUSALS:
        inst.write(command)
        check(errors(inst) == [f'{code},"{text}"'], f"{command}: errors")
        now = (inst.query("MODE?"), inst.query("DISP:STAT?"), inst.query("TALK?"), inst.query("PIL?"))
        check(now == before, f"{command} changed the console: {now} from {before}")
    # The event register has the classes; the status byte the summary.
    inst.write("FOO;MODE 9;*ESE 48")
    check(inst.query("*STB?") == "36", "status byte with errors and enabled events")
    check(inst.query("*ESR?") == "48", "command and execution error bits")
    check(inst.query("*ESR?") == "0", "*ESR? clears")
    inst.write("*CLS;*ESE 0")
    # A full queue: the newest entry becomes -350.
    inst.write(";".join(["FOO"] * 40))
    check(inst.query("SYST:ERR:COUN?") == "32", "queue length")
    got = errors(inst)
    check(got[-1] == '-350,"Queue overflow"' and len(got) == 32, "queue overflow entry")


def service_two_clients():
    first, second = client(), client()
    first.write("*RST")
    check(first.query("MODE?") == "0", "mode 0 after *RST")
    result = {}

    def wait_for_call():
        start = time.monotonic()
        first.write("SERV 4")
        result["opc"] = first.query("*OPC?")
        result["seconds"] = time.monotonic() - start

    waiter = threading.Thread(target=wait_for_call)
    waiter.start()
    # The other client is answered at once while the first one waits.
    t0 = time.monotonic()
    idn = second.query("*IDN?")
    mode = second.query("MODE?")
    answered = time.monotonic() - t0
    check(idn.startswith("ZANT,Console,0,") and mode == "0", "second client's replies")
    check(answered < 1.0 and waiter.is_alive(), f"second client answered after {answered:.3f} s")
    waiter.join(15)
    check(result.get("opc") == "1", "*OPC? after the service call")
    seconds = result["seconds"]
    # The server's word that the last sample was played; PipeWire's null
    # sink plays (renders) up to a graph quantum ahead of the wall clock.
    ahead = 0.1 if os.environ.get("ZANT_SERVER") == "pipewire" else 0.0
    check(seconds >= 80 * BLOCK_SECONDS - ahead, f"*OPC? after {seconds:.3f} s, before the 4 s call ended")
    check(seconds < 80 * BLOCK_SECONDS + 2.0, f"*OPC? only after {seconds:.3f} s")
    status = second.query("DISP:STAT?")
    check(status == '"REM-2100"', f"status after SERV 4: {status!r}")


def pilot():
    inst = client()
    inst.write("*RST")
    check(inst.query("PIL?") == "0", "pilot off after *RST")
    inst.write("TRAN")
    check(inst.query("PIL?") == "1", "pilot on after TRAN in mode 0")
    check(inst.query("DISP:STAT?") == '"PRD-3300"', "status after TRAN")
    # "ПРД" is disabled now: refused, and nothing changes.
    inst.write("TRAN")
    check(errors(inst) == ['-221,"Settings conflict"'], "a disabled ПРД")
    check(inst.query("PIL?") == "1", "pilot still on")
    inst.write("REC")
    check(inst.query("PIL?") == "0", "pilot off after REC")
    inst.write("REC")
    check(errors(inst) == ['-221,"Settings conflict"'], "a disabled ПРМ")
    inst.write("TALK ON")
    check(inst.query("TALK?;PIL?") == "1", "press-to-talk down")
    check(inst.read() == "1", "pilot with press-to-talk")
    inst.write("TALK OFF")
    check(inst.query("TALK?") == "0" and inst.query("PIL?") == "0", "press-to-talk up")
    check(errors(inst) == [], "no errors")


def readme():
    """The README's example as it stands there, run twice: each run reads the
    call it sent, not an empty line and not the call of the run before."""
    readme_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
    text = open(readme_path, encoding="utf-8").read()
    section = text[text.index("## Remote control"):]
    code = section[section.index("```python\n") + len("```python\n"):]
    code = code[:code.index("```")].replace("5025", str(PORT))
    for run in (1, 2):
        out = subprocess.run(["/usr/bin/python3", "-c", code], capture_output=True, text=True, timeout=60)
        check(out.returncode == 0, f"run {run}: the example failed: {out.stderr}")
        lines = out.stdout.splitlines()
        check(len(lines) == 3, f"run {run}: printed {lines}")
        check(re.fullmatch(r"ZANT,Console,0,\d+\.\d+\.\d+", lines[0]), f"run {run}: *IDN? gave {lines[0]!r}")
        check(lines[1] == '" 27 1071/1479"', f"run {run}: DISP:STAT? gave {lines[1]!r}")
        call = json.loads(lines[2]) if lines[2] else {}
        check((call.get("kind"), call.get("channel"), call.get("modes")) == ("channel", 27, [1]),
              f"run {run}: the call heard was {lines[2]!r}")
    inst = client()
    check(inst.query("DEC:COUN?") == "0", "a call left unread after the two runs")


{"identity": identity, "call27": call27, "heard": heard, "refusals": refusals, "service": service_two_clients,
 "pilot": pilot, "readme": readme}[STEP]()
print(f"{STEP}: ok")
