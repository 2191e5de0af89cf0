#!/usr/bin/python3
"""Live records against zant-decode's records of the recording.

Every live record that gives a position in the recording (recording_s)
must be found by zant-decode in the file, the same call at that position
(within 1 ms), and zant-decode must find nothing else.
    recording_compare.py LIVE_LINES DECODED_LINES [MIN_RECORDS]
"""
import json
import sys


def key(r):
    return (r["kind"], r.get("channel"), r.get("service"))


live = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
decoded = [json.loads(l) for l in open(sys.argv[2]) if l.startswith("{")]
wanted = int(sys.argv[3]) if len(sys.argv) > 3 else 1
recorded = [r for r in live if "recording_s" in r]
faults = []
if len(recorded) < wanted:
    faults.append(f"{len(recorded)} live records with a position, want at least {wanted}")
if [key(r) for r in recorded] != [key(r) for r in decoded]:
    faults.append(f"live {[key(r) for r in recorded]}, decoded {[key(r) for r in decoded]}")
for l, d in zip(recorded, decoded):
    off_ms = 1000 * (d["start"] - l["recording_s"])
    print(f"{key(l)}: live {l['recording_s']:.4f} s, decoded {d['start']:.4f} s, {off_ms:+.2f} ms")
    if abs(off_ms) > 1.0:
        faults.append(f"{key(l)} {off_ms:+.2f} ms off")
for f in faults:
    print("FAIL:", f)
sys.exit(1 if faults else 0)
