#!/usr/bin/python3
"""Recordings for the zant-decode test: the console's mode-0 call of channel
12 (1241 Hz then 1683 Hz, 15 blocks of 1103 samples each, 0.85 of full
scale) as a 22050 Hz mono WAV and as a 48000 Hz stereo WAV, and the bad
inputs: empty, truncated, not audio, no samples, a float WAV with NaN.
Headers built by hand as other writers make them: the call with a wrong
byte-rate field, the call as arecord writes it into a pipe (sizes
0xFFFFFFFF), and WAVs whose rate is too low (64 bytes at 1 Hz, 18 KB at
1 Hz, the call's samples claimed at 7999 Hz)."""
import math
import struct
import sys
import wave

out = sys.argv[1]


def call(rate):
    n_tone = 15 * 1103 * rate // 22050
    x = [0.0] * (rate // 2)
    for n in range(2 * n_tone):
        f = 1241 if n < n_tone else 1683
        x.append(0.85 * math.sin(2 * math.pi * f * n / rate))
    return x + [0.0] * (rate // 2)


def write(path, rate, channels, x):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = bytearray()
        for v in x:
            s = max(-32768, min(32767, round(v * 32767)))
            frames += struct.pack("<h", s) * channels
        w.writeframes(bytes(frames))


def float_wav(path, samples):
    data = b"".join(struct.pack("<f", v) for v in samples)
    fmt = struct.pack("<HHIIHH", 3, 1, 22050, 22050 * 4, 4, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


write(f"{out}/call.wav", 22050, 1, call(22050))
write(f"{out}/call48k.wav", 48000, 2, call(48000))
open(f"{out}/empty.wav", "wb").close()
with open(f"{out}/call.wav", "rb") as f:
    whole = f.read()
with open(f"{out}/truncated.wav", "wb") as f:
    f.write(whole[: len(whole) // 3])
with open(f"{out}/text.wav", "w") as f:
    f.write("this is not a recording\n" * 100)
write(f"{out}/nosamples.wav", 22050, 1, [])
float_wav(f"{out}/nan.wav", [0.1] * 1000 + [float("nan")] + [0.1] * 1000)


def pcm16(x):
    return b"".join(struct.pack("<h", max(-32768, min(32767, round(v * 32767)))) for v in x)


def hand_wav(path, rate, data, byte_rate=None, data_size=None, riff_size=None):
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2 if byte_rate is None else byte_rate, 2, 16)
    size = len(data) if data_size is None else data_size
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", size) + data
    riff = len(body) if riff_size is None else riff_size
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", riff) + body)


samples = pcm16(call(22050))
hand_wav(f"{out}/byterate.wav", 22050, samples, byte_rate=12345)
hand_wav(f"{out}/streamed.wav", 22050, samples, data_size=0xFFFFFFFF, riff_size=0xFFFFFFFF)
hand_wav(f"{out}/onehz64.wav", 1, pcm16([0.5, -0.5] * 5))
hand_wav(f"{out}/onehz18k.wav", 1, pcm16([0.5, -0.5] * 4600))
hand_wav(f"{out}/rate7999.wav", 7999, samples)
