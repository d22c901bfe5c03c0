#!/usr/bin/env python3
"""Writes the voice room sounds: sounds/voice/join.wav and sounds/voice/out.wav.

A soft two-note chime, rising for a join and falling for a leave: 16-bit PCM, 2 channels (the same
signal in both), 48000 Hz, of a fixed number of frames. Each note rises in a few milliseconds and
dies away; the whole sound fades in and out so that neither end clicks. The output is the same on
every run.

    scripts/lib/make-room-sounds.py [output folder, default sounds/voice of the checkout]
"""

import math
import pathlib
import struct
import sys
import wave

RATE = 48000
CHANNELS = 2
PEAK = 0.32  # of full scale: a cue, not an alarm

E5 = 659.255
A5 = 880.0

# name: (frames, [(start in s, frequency in Hz), ...])
SOUNDS = {
    "join.wav": (26308, [(0.0, E5), (0.13, A5)]),
    "out.wav": (20538, [(0.0, A5), (0.11, E5)]),
}


def note(t, frequency):
    """One chime note t seconds after its start: a short attack, then an exponential decay."""
    if t < 0.0:
        return 0.0
    attack = min(1.0, t / 0.006)
    decay = math.exp(-t / 0.12)
    # A quiet octave partial makes it a bell rather than a beep.
    tone = math.sin(2 * math.pi * frequency * t) + 0.18 * math.sin(2 * math.pi * 2 * frequency * t)
    return attack * decay * tone / 1.18


def edges(i, frames):
    """Fades of 4 ms in and 25 ms out, ending on exact silence."""
    fade_in = int(0.004 * RATE)
    fade_out = int(0.025 * RATE)
    gain = 1.0
    if i < fade_in:
        gain = i / fade_in
    remaining = frames - 1 - i
    if remaining < fade_out:
        gain = min(gain, remaining / fade_out)
    return gain


def render(frames, notes):
    samples = []
    for i in range(frames):
        t = i / RATE
        value = sum(note(t - start, frequency) for start, frequency in notes)
        value *= PEAK * edges(i, frames)
        samples.append(max(-32768, min(32767, round(value * 32767))))
    return samples


def write(path, samples):
    frame = struct.Struct("<" + "h" * CHANNELS)
    data = b"".join(frame.pack(*([s] * CHANNELS)) for s in samples)
    with wave.open(str(path), "wb") as out:
        out.setnchannels(CHANNELS)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(data)


def main():
    root = pathlib.Path(__file__).resolve().parents[2]
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "sounds" / "voice"
    folder.mkdir(parents=True, exist_ok=True)
    for name, (frames, notes) in SOUNDS.items():
        write(folder / name, render(frames, notes))
        print(f"{folder / name}: {frames} frames")


if __name__ == "__main__":
    main()
