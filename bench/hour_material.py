#!/usr/bin/env python3
"""Hour-long material for the long-job benchmarks.

A talk: the five LibriVox recordings of pocketsphinx-testdata, in a turning
order with pauses of 0.4 to 1.6 s between them (a reader's pace, so the
recogniser finds utterance boundaries as it would in a podcast), repeated
until MINUTES are filled; under a moving test picture (ffmpeg testsrc2).

Usage: bench/hour_material.py MINUTES OUT.mp4 [--size WxH] [--rate FPS]
The picture defaults to 640x360 at 10 fps, which is all recognition needs
(it only reads the sound); export benchmarks ask for 1920x1080 at 30.
"""
import argparse
import os
import subprocess
import tempfile
import wave

DATA = "/usr/share/pocketsphinx/test/data/librivox"
IDS = ["0870", "0880", "0890", "0920", "0930"]


def talk(path, seconds):
    clips = []
    for i in IDS:
        with wave.open(os.path.join(DATA, f"sense_and_sensibility_01_austen_64kb-{i}.wav")) as w:
            clips.append(w.readframes(w.getnframes()))
    pauses = [0.4, 0.9, 0.6, 1.6, 0.5, 1.1, 0.7]
    total, k = 0, 0
    limit = int(seconds * 16000)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(16000)
        while total < limit:
            clip = clips[(k * 3) % len(clips)]
            pause = b"\0\0" * int(pauses[k % len(pauses)] * 16000)
            for part in (clip, pause):
                part = part[: 2 * (limit - total)]
                out.writeframes(part)
                total += len(part) // 2
            k += 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("minutes", type=float)
    ap.add_argument("out")
    ap.add_argument("--size", default="640x360")
    ap.add_argument("--rate", default="10")
    a = ap.parse_args()
    seconds = a.minutes * 60
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "talk.wav")
        talk(wav, seconds)
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                        "-f", "lavfi", "-i", f"testsrc2=size={a.size}:rate={a.rate}:duration={seconds}",
                        "-i", wav, "-c:v", "libx264", "-preset", "ultrafast", "-g", str(int(float(a.rate)) * 2),
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "96k", "-shortest", a.out], check=True)


if __name__ == "__main__":
    main()
