"""Calls as another maker's encoder sends them, and the check that the
console's live records of them agree with zant-decode's records of the
same sound.

  other_encoder.py make WAV
      writes the calls (22050 Hz mono, 16 bits) with silence around them
  other_encoder.py call WAV LEVEL_DB PILOT HZ MS [HZ MS]
      writes one call of one or two tones as this encoder sends them (the
      radio stand-in's answers): each tone HZ for MS milliseconds between
      the half levels of its edges, the first tone's peak at LEVEL_DB
      against full scale, the pilot mixed in when PILOT is 1
  other_encoder.py check FILE_JSONL PRINTED_JSONL SCPI_JSONL JOURNAL_TSV
      compares zant-decode's records of WAV with the console's printed
      lines, its DECode:NEXT? answers and its journal's copied rows

Each call here is the plan's call with its tones off as another encoder has
them: longer or shorter, a pause between the two tones, raised-cosine
edges, the second tone quieter, each tone off in frequency by its own
fraction, in light white noise.
"""
import json
import math
import random
import struct
import sys
import wave

RATE = 22050
BLOCK = 1103  # samples of one of the console's tone blocks
FULL = 32767.0


# One call of the table: what it is, the plan's tones and blocks per tone,
# and how the encoder differs from the console.
CALLS = [
    {"name": "channel 12 of mode 0", "kind": "channel", "number": 12, "modes": [0],
     "hz": (1241, 1683), "blocks": 15,
     "length": 1.18, "gap_ms": 20, "edge_ms": 10, "second_db": -6, "off": (0.005, 0.005)},
    {"name": "channel 27 of mode 1", "kind": "channel", "number": 27, "modes": [1],
     "hz": (1071, 1479), "blocks": 5,
     "length": 0.85, "gap_ms": 10, "edge_ms": 5, "second_db": -6, "off": (-0.005, 0.003)},
    {"name": "transmit", "kind": "transmit", "number": None, "modes": [1, 2],
     "hz": (2227, 2295), "blocks": 2,
     "length": 1.18, "gap_ms": 20, "edge_ms": 10, "second_db": -6, "off": (0.005, 0.005)},
]
LEVEL = 0.7  # the first tone's peak against full scale
NOISE_RMS = 0.002  # against full scale: about 45 dB below the first tone
LEAD_S, BETWEEN_S = 0.4, 0.5
PILOT_HZ = 3300
# The radio stand-in's answers: short edges and pause, both tones alike.
ANSWER_EDGE_MS, ANSWER_GAP_MS = 5, 10


def tone(hz, samples, edge, level, rng):
    """A tone of its own generator (its own phase) with raised-cosine edges."""
    phase = rng.uniform(0, 2 * math.pi)
    step = 2 * math.pi * hz / RATE
    out = []
    for n in range(samples):
        env = 1.0
        if n < edge:
            env = 0.5 - 0.5 * math.cos(math.pi * (n + 0.5) / edge)
        if samples - 1 - n < edge:
            env = min(env, 0.5 - 0.5 * math.cos(math.pi * (samples - 1 - n + 0.5) / edge))
        out.append(env * level * math.sin(phase + step * n))
    return out


def sequence(tones, edge_ms, gap_ms, second_db, level, rng, pilot=False):
    """One call: each (hz, samples between the half levels of its edges)
    with its own generator, a pause between the tones, the second tone
    quieter; with the pilot mixed in, tone and pilot at half the level each."""
    edge = round(edge_ms * RATE / 1000)
    x = []
    for i, (hz, samples) in enumerate(tones):
        if i:
            x += [0.0] * round(gap_ms * RATE / 1000)
        peak = level * (10 ** (second_db / 20) if i else 1.0)
        t = tone(hz, samples + edge, edge, peak / 2 if pilot else peak, rng)
        if pilot:
            t = [a + b for a, b in zip(t, tone(PILOT_HZ, samples + edge, edge, peak / 2, rng))]
        x += t
    return x


def write(path, x, rng):
    frames = b"".join(struct.pack("<h", max(-32768, min(32767, round(FULL * (v + rng.gauss(0, NOISE_RMS))))))
                      for v in x)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def make(path):
    rng = random.Random(20261218)
    x = [0.0] * int(LEAD_S * RATE)
    for c in CALLS:
        # Between the half levels of its edges each tone lasts the plan's
        # length times the factor.
        samples = round(c["blocks"] * BLOCK * c["length"])
        tones = [(c["hz"][t] * (1 + c["off"][t]), samples) for t in range(2)]
        x += sequence(tones, c["edge_ms"], c["gap_ms"], c["second_db"], LEVEL, rng)
        x += [0.0] * int(BETWEEN_S * RATE)
    write(path, x, rng)


def call(path, level_db, pilot, tones):
    """One call with a little silence before and after (the radio stand-in)."""
    rng = random.Random(20261219)
    pad = [0.0] * int(0.05 * RATE)
    x = sequence([(hz, round(ms * RATE / 1000)) for hz, ms in tones], ANSWER_EDGE_MS, ANSWER_GAP_MS, 0,
                 10 ** (level_db / 20), rng, pilot)
    write(path, pad + x + pad, rng)


def records(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def near(what, got, want, within):
    if abs(got - want) > within:
        fail(f"{what}: {got} against {want} (within {within})")


def signed(v, decimals):
    """As the journal shows an error: with its sign, none on a zero."""
    text = f"{v:+.{decimals}f}"
    return text[1:] if float(text) == 0 else text


def journal_cells(r):
    """The journal's copied error cells of a record: each tone's frequency
    and length off the plan, then the pause between the tones."""
    cells = []
    plan = r.get("plan", [])
    for i in range(2):
        p = plan[i] if i < len(plan) else None
        cells.append(f"{signed(p['hz_error'], 2)} ({signed(p['hz_error_pct'], 3)} %)" if p else "")
        cells.append(f"{signed(p['ms_error'], 1)} ({signed(p['ms_error_pct'], 2)} %)" if p and "ms" in p else "")
    cells.append(f"{r['gap_ms']:.1f}" if "gap_ms" in r else "")
    return cells


def check(file_path, printed_path, scpi_path, journal_path):
    heard, printed, remote = records(file_path), records(printed_path), records(scpi_path)
    with open(journal_path, encoding="utf-8") as f:
        journal = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    if len(heard) != len(CALLS):
        fail(f"zant-decode gave {len(heard)} records for {len(CALLS)} calls: {heard}")
    if printed != remote:
        fail(f"printed lines and DECode:NEXT? answers differ:\n{printed}\n{remote}")
    if len(printed) != len(CALLS):
        fail(f"the console printed {len(printed)} records for {len(CALLS)} calls: {printed}")
    # The newest row is on top.
    if len(journal) != len(CALLS):
        fail(f"the journal has {len(journal)} rows for {len(CALLS)} calls: {journal}")
    journal.reverse()
    offsets = []
    for c, f, p, j in zip(CALLS, heard, printed, journal):
        name = c["name"]
        for r, source in ((f, "zant-decode"), (p, "console")):
            got = (r["kind"], r.get("channel"), r.get("modes"))
            if got != (c["kind"], c["number"], c["modes"]):
                fail(f"{name}: {source} heard {r}")
        for key in ("kind", "modes", "channel", "service"):
            if f.get(key) != p.get(key):
                fail(f"{name}: {key} {p.get(key)} live, {f.get(key)} from the file")
        offsets.append(p["start"] - f["start"])
        if len(f["tones"]) != 2 or len(p["tones"]) != 2 or len(f["plan"]) != 2 or len(p["plan"]) != 2:
            fail(f"{name}: two tones and their plan wanted: {f} {p}")
        for t in range(2):
            ft, pt, fp, pp = f["tones"][t], p["tones"][t], f["plan"][t], p["plan"][t]
            what = f"{name}, tone {t + 1}"
            if (fp["hz"], fp["ms"]) != (pp["hz"], pp["ms"]):
                fail(f"{what}: plan {pp} live, {fp} from the file")
            near(what + " hz", pt["hz"], ft["hz"], 0.05)
            near(what + " ms", pt["ms"], ft["ms"], 1.0)
            near(what + " dbfs", pt["dbfs"], ft["dbfs"], 0.1)
            near(what + " hz_error", pp["hz_error"], fp["hz_error"], 0.05)
            near(what + " hz_error_pct", pp["hz_error_pct"], fp["hz_error_pct"], 0.005)
            near(what + " ms_error", pp["ms_error"], fp["ms_error"], 1.0)
            near(what + " ms_error_pct", pp["ms_error_pct"], fp["ms_error_pct"], 0.5)
            near(what + " wander_db", p["wander_db"][t], f["wander_db"][t], 0.3)
            # And what was sent: the frequency and length off the plan.
            near(what + " hz_error_pct sent", pp["hz_error_pct"], 100 * c["off"][t], 0.01)
            near(what + " ms_error_pct sent", pp["ms_error_pct"], 100 * (c["length"] - 1), 1.0)
        near(name + " gap_ms", p["gap_ms"], f["gap_ms"], 1.0)
        # The pause is taken between the half levels of the edges.
        near(name + " gap_ms sent", p["gap_ms"], c["gap_ms"] + c["edge_ms"], 1.0)
        if j[1] != p["kind"] or j[3] != str(p.get("channel", "")):
            fail(f"{name}: journal row {j}")
        # Columns 11 to 15: the errors and the pause.
        if j[11:16] != journal_cells(p):
            fail(f"{name}: journal's errors {j[11:16]}, want {journal_cells(p)}")
    # One stream, sample for sample: every call is shifted alike.
    if max(offsets) - min(offsets) > 0.003:
        fail(f"live starts shifted unevenly against the file's: {offsets}")
    for c, f in zip(CALLS, heard):
        print(f"{c['name']}: {json.dumps(f)}")
    print(f"play offset {offsets[0]:.4f} s, spread {1000 * (max(offsets) - min(offsets)):.2f} ms")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) in (7, 9) and sys.argv[1] == "call":
        figures = [float(v) for v in sys.argv[5:]]
        call(sys.argv[2], float(sys.argv[3]), sys.argv[4] == "1", list(zip(figures[0::2], figures[1::2])))
    elif len(sys.argv) == 6 and sys.argv[1] == "check":
        check(*sys.argv[2:])
    else:
        fail("usage: other_encoder.py make WAV | call WAV LEVEL_DB PILOT HZ MS [HZ MS] | check FILE_JSONL PRINTED_JSONL SCPI_JSONL JOURNAL_TSV")
