#!/usr/bin/python3
"""Synthesises Pipwick's two footsteps on grass with sox and encodes them with lame.

A step on grass is a soft low thump (the foot) under a short rustle of filtered
noise (the blades), heel first and toe a moment later. Step A is the light walking
step; step B, played on landing, has a deeper thump, a longer rustle and both
feet coming down one after the other.

Usage: make_sounds.py OUT_DIR
"""
import os
import subprocess
import sys
import tempfile

RATE = "44100"


def sox(*args):
    # -R: the same "random" noise on every run, so the files only change when this script does.
    subprocess.run(["sox", "-R", *args], check=True)


def burst(path, seconds, low_hz, high_hz, attack, fade, gain_db, delay=0.0):
    """A noise burst band-limited to low_hz..high_hz with a quick attack and a fade out."""
    sox("-n", "-r", RATE, "-c", "1", "-b", "16", path,
        "synth", f"{seconds}", "pinknoise",
        "highpass", f"{low_hz}", "lowpass", f"{high_hz}",
        "fade", "q", f"{attack}", f"{seconds}", f"{fade}",
        "gain", f"{gain_db}", "pad", f"{delay}")


def thump(path, seconds, from_hz, to_hz, fade, gain_db, delay=0.0):
    """A short falling sine: the body of the foot meeting soft ground."""
    sox("-n", "-r", RATE, "-c", "1", "-b", "16", path,
        "synth", f"{seconds}", "sine", f"{from_hz}-{to_hz}",
        "fade", "q", "0.004", f"{seconds}", f"{fade}",
        "gain", f"{gain_db}", "pad", f"{delay}")


def mix(out, parts, peak_db):
    """Mixes the parts and levels the result to a peak of `peak_db` dBFS."""
    sox("-m", *parts, out, "norm", f"{peak_db}")


def encode(wav, mp3):
    subprocess.run(["lame", "--quiet", "-m", "m", "-b", "96", "--resample", "44.1", wav, mp3],
                   check=True)


def step_a(tmp, out):
    parts = [os.path.join(tmp, n) for n in ("a_heel.wav", "a_toe.wav", "a_thump.wav")]
    burst(parts[0], 0.09, 600, 5000, 0.003, 0.08, -6)
    burst(parts[1], 0.07, 900, 6500, 0.003, 0.06, -11, delay=0.045)
    thump(parts[2], 0.07, 140, 70, 0.06, -10)
    wav = os.path.join(tmp, "a.wav")
    mix(wav, parts, -6)  # a light step stays quiet
    encode(wav, out)


def step_b(tmp, out):
    parts = [os.path.join(tmp, n) for n in
             ("b_rustle1.wav", "b_rustle2.wav", "b_thump1.wav", "b_thump2.wav")]
    burst(parts[0], 0.16, 300, 4500, 0.004, 0.14, -5)
    burst(parts[1], 0.13, 400, 5000, 0.004, 0.12, -8, delay=0.07)
    thump(parts[2], 0.13, 110, 45, 0.11, -3)
    thump(parts[3], 0.10, 100, 45, 0.09, -7, delay=0.07)
    wav = os.path.join(tmp, "b.wav")
    mix(wav, parts, -3)
    encode(wav, out)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "Data"
    with tempfile.TemporaryDirectory() as tmp:
        step_a(tmp, os.path.join(out_dir, "footstep-grass-A.mp3"))
        step_b(tmp, os.path.join(out_dir, "footstep-grass-B.mp3"))


if __name__ == "__main__":
    main()
