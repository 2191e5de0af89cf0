"""Plan runs over SCPI with Debian's pyvisa (pure-Python backend) against
the real console: plan_scpi.py PORT. A loopback plan file of the plan
folder whose expect step gets another call than it wants and whose question
is answered YES; names that lead out of the folder refused; a built-in plan
stopped in the middle. A failed check exits non-zero."""
import json
import sys
import time

import pyvisa

PORT = int(sys.argv[1])
rm = pyvisa.ResourceManager("@py")
inst = rm.open_resource(f"TCPIP::127.0.0.1::{PORT}::SOCKET", read_termination="\n", timeout=10000)


def check(cond, what):
    if not cond:
        print(f"FAIL: {what}", file=sys.stderr)
        sys.exit(1)


def wait_state(want, deadline_s=15):
    deadline = time.monotonic() + deadline_s
    while time.monotonic() < deadline:
        state = inst.query("CHEC:STAT?")
        if state == want:
            return
        time.sleep(0.05)
    check(False, f"CHECk:STATe? stayed {state}, want {want}")


def error_code(command):
    inst.write("*CLS;" + command)
    return inst.query("SYST:ERR?").split(",")[0]


check(inst.query("CHECk:STATe?") == "IDLE", "state before any run")
check(inst.query("CHEC:RES?") == "{}", "result before any run")
for name, code in [('"../loop.toml"', "-257"), ('"sub/loop.toml"', "-257"), ('"none.toml"', "-224"),
                   ('"wrong.toml"', "-224"), ("NOQUOTE", "-104")]:
    check(error_code(f"CHEC:RUN {name}") == code, f"CHECk:RUN {name}: want {code}")
check(inst.query("CHEC:STAT?") == "IDLE", "a refused plan ran")
inst.write("*CLS;CHEC:RUN 'wrong.toml'")
err = inst.query("SYST:ERR?")
check("wrong.toml:3:10: channel 27: mode 0 has no such call" in err, f"the plan's fault not named: {err}")
check(error_code("CHEC:ANSW YES") == "-221", "an answer with no question")

inst.write('CHECk:RUN "loop.toml"')
wait_state("ASKING")
check(inst.query("CHEC:STEP?") == '3,"ask","Was it heard?"', "the question as the current step")
check(error_code("CHEC:ANSW MAYBE") == "-224", "an answer that is neither")
check(error_code('CHEC:RUN "receiver-mode-0"') == "-221", "a second run while one runs")
inst.write("CHEC:ANSW YES")
wait_state("FAIL")
result = json.loads(inst.query("CHEC:RES?"))
steps = result["steps"]
check(result["verdict"] == "fail" and not result["stopped"], f"verdict {result}")
check([s["verdict"] for s in steps] == ["pass", "fail", "pass"], f"verdicts {steps}")
check(steps[1]["reason"] == "channel 12 arrived, channel 13 expected", f"reason {steps[1]}")
check(steps[1]["record"]["channel"] == 12, "the record taken")
check(steps[2]["answer"] is True, "the answer")

inst.write('CHEC:RUN "receiver-mode-1"')
wait_state("ASKING")
check(inst.query("CHEC:STEP?").startswith('2,"ask",'), "receiver plan's first question")
inst.write("CHEC:ANSW NO;:CHEC:STOP")
wait_state("FAIL")
result = json.loads(inst.query("CHEC:RES?"))
check(result["stopped"] and result["plan"] == "receiver-mode-1", "stopped receiver plan")
verdicts = [s["verdict"] for s in result["steps"]]
check(verdicts[1] == "fail" and result["steps"][1]["reason"] == "answered no", f"the answer no: {verdicts}")
# The answer runs the next send step before the stop comes: the question
# after it is the step stopped.
stopped = [s["number"] for s in result["steps"] if s["reason"] == "stopped"]
check(len(stopped) == 1 and stopped[0] >= 3, f"one step stopped: {verdicts}")
check(set(verdicts[stopped[0]:]) == {"not run"} and len(verdicts) == 56, f"the rest not run: {verdicts}")
check(inst.query("CHEC:STEP?") == '0,"",""', "no step after the end")
