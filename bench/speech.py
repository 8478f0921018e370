#!/usr/bin/env python3
"""Speech recognition beside the pocketsphinx_continuous command.

Both recognise the five LibriVox recordings of pocketsphinx-testdata with
Debian's en-us model: each recording on its own, and all five joined with
0.5 s pauses (a 27 s "long file", where the parallel decoding shows).
pocketsphinx_continuous reads the WAV files; `orvana-cli transcribe` reads
the same sound as PCM under a test picture, so its times include taking the
sound out of the video. Prints the wall time of each (the best of --runs
interleaved rounds),
the ratio, the real-time factor and the word error rate against the
recordings' transcripts, and how long orvana-cli takes to end after Ctrl-C.

Usage: bench/speech.py [--runs N] [--build DIR] [--no-build] [--only NAME]
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import wave

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from wer import distance, words  # noqa: E402

DATA = "/usr/share/pocketsphinx/test/data/librivox"
MODEL = "/usr/share/pocketsphinx/model/en-us"
IDS = ["0870", "0880", "0890", "0920", "0930"]


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", *args], check=True)


def prepare(folder):
    """The inputs: (name, wav, video, seconds, reference words)."""
    refs = {}
    for line in open(os.path.join(DATA, "transcription")):
        m = re.search(r"\((\S+)\)\s*$", line)
        refs[m.group(1)[-4:]] = words(line)
    inputs = []
    joined = os.path.join(folder, "joined.wav")
    with wave.open(joined, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(16000)
        for k, i in enumerate(IDS):
            wav = os.path.join(DATA, f"sense_and_sensibility_01_austen_64kb-{i}.wav")
            with wave.open(wav) as w:
                frames = w.readframes(w.getnframes())
                seconds = w.getnframes() / w.getframerate()
            if k:
                out.writeframes(b"\0\0" * 8000)
            out.writeframes(frames)
            inputs.append((i, wav, seconds, refs[i]))
    with wave.open(joined) as w:
        inputs.append(("joined", joined, w.getnframes() / 16000, sum((refs[i] for i in IDS), [])))
    result = []
    for name, wav, seconds, ref in inputs:
        video = os.path.join(folder, name + ".mov")
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=320x240:rate=15", "-i", wav, "-shortest",
               "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", video)
        result.append((name, wav, video, seconds, ref))
    return result


def timed(commands, runs):
    """The best wall time and the output of each command, in rounds that
    take the commands in turn, so that a busy spell hits them alike."""
    best = [None] * len(commands)
    outs = [""] * len(commands)
    for _ in range(runs):
        for k, argv in enumerate(commands):
            start = time.monotonic()
            p = subprocess.run(argv, capture_output=True, text=True, check=True)
            took = time.monotonic() - start
            if best[k] is None or took < best[k]:
                best[k], outs[k] = took, p.stdout
    return best, outs


def cancel_latency(cli, video, runs):
    """Seconds from Ctrl-C (once listening is under way) to the command's end."""
    best = None
    for _ in range(runs):
        p = subprocess.Popen([cli, "transcribe", video], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True)
        for line in p.stderr:
            if line.startswith("Listening… 2"):
                break
        start = time.monotonic()
        p.send_signal(signal.SIGINT)
        p.wait()
        took = time.monotonic() - start
        assert p.returncode == 130, p.returncode
        best = took if best is None else min(best, took)
    return best


def srt_words(text):
    lines = [l for l in text.splitlines() if l.strip() and not re.match(r"^\d+$|^\d\d:", l)]
    return words(" ".join(lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default=os.environ.get("BUILD_DIR", "build"))
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--only", help="measure only the input of this name (joined, 0870, ...)")
    args = parser.parse_args()
    root = os.path.dirname(here)
    if not args.no_build:
        subprocess.run(["./scripts/build"], cwd=root, check=True, stdout=subprocess.DEVNULL,
                       env={**os.environ, "BUILD_DIR": args.build, "BUILD_TYPE": "Release"})
    cli = os.path.join(root, args.build, "src", "cli", "orvana-cli")
    command = ["pocketsphinx_continuous", "-hmm", f"{MODEL}/en-us", "-lm", f"{MODEL}/en-us.lm.bin",
               "-dict", f"{MODEL}/cmudict-en-us.dict", "-logfn", "/dev/null", "-infile"]

    with tempfile.TemporaryDirectory() as folder:
        inputs = prepare(folder)
        # The first transcription with a model writes its trimmed dictionary
        # into the cache (once per model and machine); measure what follows.
        os.environ["XDG_CACHE_HOME"] = os.path.join(folder, "cache")
        subprocess.run([cli, "transcribe", inputs[0][2]], capture_output=True, check=True)
        print(f"{'input':<8} {'audio s':>7} {'command s':>9} {'orvana s':>8} {'ratio':>6} "
              f"{'RTF':>6} {'WER cmd':>8} {'WER orv':>8}")
        totals = {"audio": 0.0, "cmd": 0.0, "orv": 0.0, "ecmd": 0, "eorv": 0, "ref": 0}
        for name, wav, video, seconds, ref in inputs:
            if args.only and name != args.only:
                continue
            (tc, to), (hc, ho) = timed([command + [wav], [cli, "transcribe", video]], args.runs)
            ec, eo = distance(ref, words(hc)), distance(ref, srt_words(ho))
            print(f"{name:<8} {seconds:7.2f} {tc:9.2f} {to:8.2f} {to / tc:6.2f} {to / seconds:6.3f} "
                  f"{100 * ec / len(ref):7.1f}% {100 * eo / len(ref):7.1f}%")
            if name != "joined":
                for k, v in (("audio", seconds), ("cmd", tc), ("orv", to), ("ecmd", ec), ("eorv", eo),
                             ("ref", len(ref))):
                    totals[k] += v
        t = totals
        if args.only:
            return
        print(f"{'5 files':<8} {t['audio']:7.2f} {t['cmd']:9.2f} {t['orv']:8.2f} {t['orv'] / t['cmd']:6.2f} "
              f"{t['orv'] / t['audio']:6.3f} {100 * t['ecmd'] / t['ref']:7.1f}% {100 * t['eorv'] / t['ref']:7.1f}%")
        print(f"Ctrl-C during listening to the end of orvana-cli: "
              f"{1000 * cancel_latency(cli, inputs[-1][2], args.runs):.0f} ms")


if __name__ == "__main__":
    main()
