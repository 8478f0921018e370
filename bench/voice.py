#!/usr/bin/env python3
"""Learning the user's voice: recognition errors with and without a profile.

The recordings are bench/align.py's: Festival (voice kal_diphone) reading
the plain-worded paragraphs of the GPL-3 text, made once into
BUILD/bench-align, each with its words' times. The last paragraphs that
make at least TEST seconds are the test recordings (other sentences by the
same voice); the first ones are learned from. For each amount of speech in
--minutes, projects are made of the paragraphs that give that much (caption
lines of four words at Festival's word times, as a user's corrected
captions would be, all marked known), `orvana-cli voice learn` learns from them into a data
folder of its own, and each test recording is transcribed with the profile
and with --no-voice. Prints, per amount: the word error rate on the test
recordings plain and with the profile (and their ratio), what the held-out
check measured, whether the profile was kept, the adaptation chosen, the
learning time per minute of speech, and recognition time with the profile
against without.

With --librivox, the one real voice at hand instead: the five LibriVox
recordings of pocketsphinx-testdata (one reader, about 25 s in all), left
out one at a time. For each recording and each number n of the others (1 to
4, the nearest first), a profile is learned from those n (their transcripts
as known lines, --minimum-speech 1) and the left-out recording transcribed
with it and without. Prints, per n: the speech learned from, how often the
profile was kept and with which adaptation, and the word error rate on the
left-out recordings plain and with whatever the guard kept: the curve of
errors against speech learned where there is too little to learn from, on
which the guard must never keep anything worse.

Needs the packages festival, festvox-kallpc16k, ffmpeg and sphinxtrain
(--librivox: ffmpeg, sphinxtrain and pocketsphinx-testdata).

Usage: bench/voice.py [--minutes 2,3,5] [--librivox] [--build DIR] [--no-build]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import uuid

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from align import RATE, read_wav, script_words, synthesise, video  # noqa: E402
from speech import srt_words  # noqa: E402
from wer import distance, words  # noqa: E402

TEST = 150  # seconds of test speech, at least
WORDS_PER_LINE = 4


def paragraphs(folder):
    """(name, wav, video, seconds, [(word, start, end)]) for every paragraph."""
    out = []
    for k in range(synthesise(folder)):
        name = os.path.join(folder, f"p{k:02}")
        seconds = len(read_wav(name + ".wav")) / 2 / RATE
        if not os.path.exists(name + ".mov"):
            video(name + ".wav", name + ".mov")
        times = [(w, float(s), float(e)) for w, _, s, e in (l.split() for l in open(name + ".times"))]
        out.append((f"p{k:02}", name + ".wav", name + ".mov", seconds, times))
    return out


def project(cli, library, video_, times):
    """A project of the video whose captions are Festival's words."""
    r = subprocess.run([cli, "new", video_, "--library", library], capture_output=True, text=True, check=True)
    folder = r.stdout.splitlines()[0]
    path = os.path.join(folder, "project.json")
    p = json.load(open(path))
    p["lines"] = [{"id": str(uuid.uuid4()).upper(),
                   "words": [{"id": str(uuid.uuid4()).upper(), "text": w, "start": s, "end": e, "emphasis": False}
                             for w, s, e in times[i:i + WORDS_PER_LINE]]}
                  for i in range(0, len(times), WORDS_PER_LINE)]
    # As if the user had corrected them: every line is known text.
    p["known"] = [line["id"] for line in p["lines"]]
    json.dump(p, open(path, "w"), indent=2, sort_keys=True)
    return folder


def librivox_project(cli, library, video_, seconds, ref):
    """A project of one LibriVox recording whose one known line is its
    transcript, the words spread over the sound."""
    step = (seconds - 0.2) / len(ref)
    times = [(w, 0.1 + k * step, 0.1 + (k + 1) * step) for k, w in enumerate(ref)]
    r = subprocess.run([cli, "new", video_, "--library", library], capture_output=True, text=True, check=True)
    folder = r.stdout.splitlines()[0]
    path = os.path.join(folder, "project.json")
    p = json.load(open(path))
    line = {"id": str(uuid.uuid4()).upper(),
            "words": [{"id": str(uuid.uuid4()).upper(), "text": w, "start": s, "end": e, "emphasis": False}
                      for w, s, e in times]}
    p["lines"] = [line]
    p["known"] = [line["id"]]
    json.dump(p, open(path, "w"), indent=2, sort_keys=True)
    return folder


def librivox_curve(cli, tmp):
    from speech import prepare
    folder = os.path.join(tmp, "librivox")
    os.makedirs(folder)
    recordings = [r for r in prepare(folder) if r[0] != "joined"]
    env = {**os.environ, "XDG_CACHE_HOME": os.path.join(tmp, "cache"), "XDG_DATA_HOME": os.path.join(tmp, "data")}
    library = os.path.join(tmp, "library")
    os.makedirs(library)
    projects = {r[0]: librivox_project(cli, library, r[2], r[3], r[4]) for r in recordings}
    plain = {}
    for name, _, video_, _, ref in recordings:
        heard, _ = transcribe(cli, video_, ["--no-voice"], env)
        plain[name] = distance(ref, words(" ".join(heard)))
    total = sum(len(r[4]) for r in recordings)
    print(f"LibriVox, left out one at a time: {len(recordings)} recordings, {total} words; "
          f"plain model WER {100 * sum(plain.values()) / total:.1f} %")
    print(f"\n{'learned from':>12} {'seconds':>8} {'kept':>6} {'methods kept':>14} {'plain WER':>10} "
          f"{'with guard':>11}")
    for n in range(1, len(recordings)):
        errors, seconds, kept, methods = 0, 0.0, 0, []
        for k, (name, _, video_, _, ref) in enumerate(recordings):
            others = sorted((r for r in recordings if r[0] != name), key=lambda r: abs(recordings.index(r) - k))[:n]
            seconds += sum(r[3] for r in others)
            subprocess.run([cli, "voice", "forget"], capture_output=True, env=env, check=True)
            r = subprocess.run([cli, "voice", "learn", *(projects[o[0]] for o in others), "--minimum-speech", "1"],
                               capture_output=True, text=True, env=env)
            record_file = os.path.join(tmp, "data", "Orvana", "Voices", "default", "voice.json")
            if r.returncode == 0 and os.path.exists(record_file):
                kept += 1
                methods.append(json.load(open(record_file))["method"])
            heard, _ = transcribe(cli, video_, [], env)
            errors += distance(ref, words(" ".join(heard)))
        print(f"{n:>10} r {seconds / len(recordings):>8.1f} {kept:>4}/{len(recordings)} "
              f"{','.join(sorted(set(methods))) or '-':>14} {100 * sum(plain.values()) / total:>9.1f} % "
              f"{100 * errors / total:>9.1f} %")
    print("\nTarget: with the guard, never more errors than the plain model.")


def transcribe(cli, video_, extra, env):
    start = time.monotonic()
    r = subprocess.run([cli, "transcribe", video_, "--spelled-numbers", *extra], capture_output=True, text=True, check=True, env=env)
    return srt_words(r.stdout), time.monotonic() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--minutes", default="2,3,5")
    parser.add_argument("--build", default=os.environ.get("BUILD_DIR", "build-bench"))
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--librivox", action="store_true")
    args = parser.parse_args()
    needed = (("ffmpeg", shutil.which("ffmpeg")), ("sphinxtrain", os.path.exists("/usr/lib/sphinxtrain/bw")))
    if args.librivox:
        needed += (("pocketsphinx-testdata", os.path.exists("/usr/share/pocketsphinx/test/data/librivox")),)
    else:
        needed += (("festival", shutil.which("festival")),)
    missing = [p for p, there in needed if not there]
    if missing:
        sys.exit(f"bench/voice.py needs the packages {' '.join(missing)} (scripts/setup installs them)")
    root = os.path.dirname(here)
    build = os.path.join(root, args.build)
    if not args.no_build:
        subprocess.run(["./scripts/build"], cwd=root, check=True, stdout=subprocess.DEVNULL,
                       env={**os.environ, "BUILD_DIR": args.build, "BUILD_TYPE": "Release"})
    cli = os.path.join(build, "src", "cli", "orvana-cli")
    if args.librivox:
        with tempfile.TemporaryDirectory() as tmp:
            librivox_curve(cli, tmp)
        return
    all_ = paragraphs(os.path.join(build, "bench-align"))

    test, seconds = [], 0.0
    while seconds < TEST:
        test.insert(0, all_.pop())
        seconds += test[0][3]
    print(f"Test: {len(test)} paragraphs, {seconds:.0f} s, {sum(len(t[4]) for t in test)} words; "
          f"learning pool: {len(all_)} paragraphs, {sum(p[3] for p in all_):.0f} s")

    with tempfile.TemporaryDirectory() as tmp:
        env = {**os.environ, "XDG_CACHE_HOME": os.path.join(tmp, "cache"), "XDG_DATA_HOME": os.path.join(tmp, "data")}
        # The plain model's errors and time, once (the first run fills the dictionary cache).
        transcribe(cli, test[0][2], ["--no-voice"], env)
        plain_errors, plain_time, total = 0, 0.0, 0
        plain_heard = {}
        for name, _, video_, _, times in test:
            heard, took = transcribe(cli, video_, ["--no-voice"], env)
            ref = words(" ".join(w for w, _, _ in times))
            plain_errors += distance(ref, words(" ".join(heard)))
            plain_time += took
            total += len(ref)
        print(f"Plain model on the test recordings: WER {100 * plain_errors / total:.1f} % "
              f"({plain_errors}/{total}), {plain_time:.1f} s")
        print(f"\n{'learned':>8} {'kept':>5} {'method':>6} {'held-out WER':>14} {'test WER':>16} {'ratio':>6} "
              f"{'learn s/min':>11} {'speed':>6}")
        for minutes in (float(m) for m in args.minutes.split(",")):
            library = os.path.join(tmp, f"library-{minutes}")
            os.makedirs(library)
            chosen, have = [], 0.0
            for p in all_:
                if have >= minutes * 60:
                    break
                chosen.append(p)
                have += p[3]
            if have < minutes * 60 * 0.95:
                print(f"{minutes:>6.1f} m  not enough speech in the pool ({have:.0f} s)")
                continue
            folders = [project(cli, library, p[2], p[4]) for p in chosen]
            subprocess.run([cli, "voice", "forget"], capture_output=True, env=env, check=True)
            start = time.monotonic()
            r = subprocess.run([cli, "voice", "learn", *folders], capture_output=True, text=True, env=env)
            took = time.monotonic() - start
            if r.returncode != 0:
                print(f"{minutes:>6.1f} m  learning failed: {r.stderr.strip().splitlines()[-1]}")
                continue
            record_file = os.path.join(tmp, "data", "Orvana", "Voices", "default", "voice.json")
            kept = os.path.exists(record_file)
            line = r.stdout.strip()
            held = line[line.find("errors") + 7:].rstrip(".").split(" with")[0] if "errors" in line else "?"
            method = json.load(open(record_file))["method"] if kept else "-"
            # Plain and with the profile one after the other, recording by
            # recording, so that both see the same load on the machine.
            errors, voice_time, again_time = 0, 0.0, 0.0
            for name, _, video_, _, times in test:
                heard, t = transcribe(cli, video_, [], env)
                errors += distance(words(" ".join(w for w, _, _ in times)), words(" ".join(heard)))
                voice_time += t
                again_time += transcribe(cli, video_, ["--no-voice"], env)[1]
            print(f"{have / 60:>6.1f} m {'yes' if kept else 'no':>5} {method:>6} {held:>14} "
                  f"{100 * plain_errors / total:>6.1f} → {100 * errors / total:>5.1f} % "
                  f"{errors / max(1, plain_errors):>6.2f} {took / (have / 60):>11.1f} {voice_time / again_time:>6.2f}")
        print("\nTargets: with 3 minutes learned, test errors at most 0.7× the plain model's; learning in at most "
              "0.5× the speech's length (30 s per minute); recognition with the profile no slower than 1.1×.")


if __name__ == "__main__":
    main()
