#!/usr/bin/env python3
"""How well `orvana-cli speakers` tells who speaks, and how long it takes.

Recordings with known turns: phrases of the GPL-3 text (bench/align.py's
paragraphs, cut at their commas and full stops) read by Festival voices
(kal_diphone and ked_diphone, two men; cmu_us_slt_arctic_hts, a woman; the
Italian lp_diphone, a woman, and pc_diphone, a man, and the Catalan
upc_ca_ona_hts, a woman, reading the English text as best they can) and
eSpeak NG voices (en-us+m3, en-gb+m1, en-us+f3), and the real people of
pocketsphinx-testdata (the LibriVox reader of "Sense and Sensibility" and
the speaker of goforward.raw, something.raw and numbers.raw, both men). Each case
joins turns of one voice at a time, each 2 to 15 s long (random, seeded by
the case's name), with 0.2 to 0.7 s between turns; every voice says its own text.
The real people have few recordings, used again and again in most cases;
two cases use each of them once, a recording a turn.

Each case is made into a video, a project (`orvana-cli new`), captioned by
the recogniser (`orvana-cli transcribe`, kept between runs), and then
`orvana-cli speakers PROJECT` runs on two cores (taskset -c 0,1), timed
from start to end (the sound is read from the video, its cepstra computed
and the search made). The error is the share of the words' speech time
(each word's start to end) given to a speaker other than the true one at
the word's middle, after the one-to-one mapping of found speakers to true
ones that makes it least; a project left without speakers counts as one.

The first four cases are the ones the search was tuned on; the others are
held out (other voices, other synthesisers, real people).

Targets: two speakers of different sex at most 10 %, of the same sex at
most 20 %, three speakers at most 20 % with 3 found, one speaker reading
3 minutes found as 1, and the time at most 0.1x the recording's length.

Needs festival, festvox-kallpc16k, festvox-kdlpc16k, festvox-us-slt-hts,
festvox-italp16k, festvox-itapc16k, festvox-ca-ona-hts, espeak-ng, ffmpeg and
pocketsphinx-testdata.

With --count, `speakers` is given a count: N, each case's true count
("true") or twice that ("twice", a count larger than the speech supports).

Usage: bench/speakers.py [--build DIR] [--no-build] [--only NAME] [--count N|true|twice]
"""
import argparse
import itertools
import json
import os
import random
import re
import shutil
import subprocess
import sys
import time
import wave
import zlib

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import align  # noqa: E402
from speech import ffmpeg  # noqa: E402

RATE = 16000
TESTDATA = "/usr/share/pocketsphinx/test/data"

VOICES = {
    "kal": ("festival", "voice_kal_diphone"),
    "ked": ("festival", "voice_ked_diphone"),
    "slt": ("festival", "voice_cmu_us_slt_arctic_hts"),
    "m3": ("espeak-ng", "en-us+m3"),
    "m1": ("espeak-ng", "en-gb+m1"),
    "f3": ("espeak-ng", "en-us+f3"),
    "lp": ("festival", "voice_lp_diphone"),
    "pc": ("festival", "voice_pc_diphone"),
    "ona": ("festival", "voice_upc_ca_ona_hts"),
    "librivox": ("files", [f"{TESTDATA}/librivox/sense_and_sensibility_01_austen_64kb-{i}.wav"
                           for i in ("0870", "0880", "0890", "0920", "0930")]),
    "cmu": ("files", [f"{TESTDATA}/{n}.raw" for n in ("goforward", "something", "numbers")]),
    # kal's first five phrases only, as few recordings as the real people have
    "kal5": ("again", ("kal", 5)),
}

# (name, voices, seconds (0: each recording once), tuned on it)
CASES = [
    ("different sex: kal, slt", ["kal", "slt"], 120, True),
    ("same sex: kal, ked", ["kal", "ked"], 120, True),
    ("three: kal, ked, slt", ["kal", "ked", "slt"], 150, True),
    ("one reading 3 min: slt", ["slt"], 180, True),
    ("different sex: eSpeak m3, f3", ["m3", "f3"], 120, False),
    ("different sex: LibriVox, slt", ["librivox", "slt"], 90, False),
    ("same sex: eSpeak m3, m1", ["m3", "m1"], 120, False),
    ("same sex: Festival ked, eSpeak m3", ["ked", "m3"], 120, False),
    ("same sex: LibriVox, kal", ["librivox", "kal"], 90, False),
    ("same sex, two people: LibriVox, CMU", ["librivox", "cmu"], 90, False),
    ("same sex, each recording once: LibriVox, CMU", ["librivox", "cmu"], 0, False),
    ("three: eSpeak f3, ked, LibriVox", ["f3", "ked", "librivox"], 150, False),
    ("three: m1, f3, kal", ["m1", "f3", "kal"], 150, False),
    ("different sex: Festival lp, pc", ["lp", "pc"], 120, False),
    ("same sex: Festival slt, ona", ["slt", "ona"], 120, False),
    ("same sex: Festival lp, eSpeak f3", ["lp", "f3"], 120, False),
    ("same sex: Festival pc, ked", ["pc", "ked"], 120, False),
    ("three: lp, pc, ona", ["lp", "pc", "ona"], 150, False),
    ("one reading 3 min: kal", ["kal"], 180, False),
    ("one reading 3 min: eSpeak m3", ["m3"], 180, False),
    ("one reading 3 min: LibriVox", ["librivox"], 180, False),
    ("one reading, each recording once: LibriVox", ["librivox"], 0, False),
    ("one reading 3 min: Festival ona", ["ona"], 180, False),
    ("one reading 3 min, five phrases again and again: kal", ["kal5"], 180, False),
]


def phrases():
    out = []
    for p in align.paragraphs():
        for piece in re.split(r"(?<=[,.;:])\s+", p):
            words = piece.split()
            while len(words) > 14:
                out.append(" ".join(words[:10]))
                words = words[10:]
            if len(words) >= 3:
                out.append(" ".join(words))
    return out


def read_pcm(path):
    with wave.open(path) as w:
        assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 2, RATE), path
        return w.readframes(w.getnframes())


def voice_clips(folder, name, texts):
    """The voice's recordings, 16 kHz mono WAV files (made once)."""
    kind, how = VOICES[name]
    os.makedirs(folder, exist_ok=True)
    if kind == "files":
        out = []
        for k, f in enumerate(how):
            wav = os.path.join(folder, f"{name}-{k}.wav")
            if not os.path.exists(wav):
                extra = ["-f", "s16le", "-ar", str(RATE), "-ac", "1"] if f.endswith(".raw") else []
                ffmpeg(*extra, "-i", f, "-ac", "1", "-ar", str(RATE), "-c:a", "pcm_s16le", wav)
            out.append(wav)
        return out
    out = []
    program = f"({how})\n"
    for k, text in enumerate(texts):
        wav = os.path.join(folder, f"{name}-{k}.wav")
        out.append(wav)
        if os.path.exists(wav):
            continue
        raw = wav + ".raw.wav"
        if kind == "festival":
            quoted = '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'
            program += f"(utt.save.wave (utt.synth (Utterance Text {quoted})) \"{raw}\" 'riff)\n"
        else:
            subprocess.run(["espeak-ng", "-v", how, "-w", raw, text], check=True)
    if kind == "festival" and program.count("\n") > 1:
        subprocess.run(["festival", "--batch", "--pipe"], input=program, text=True, check=True,
                       stdout=subprocess.DEVNULL)
    for wav in out:
        raw = wav + ".raw.wav"
        if os.path.exists(raw):
            ffmpeg("-i", raw, "-ac", "1", "-ar", str(RATE), "-c:a", "pcm_s16le", wav)
            os.unlink(raw)
    return out


def make_case(folder, index, name, voices, seconds, clips):
    """The case's WAV and its true turns [(start, end, voice index)]."""
    rng = random.Random(zlib.crc32(name.encode()))
    pcm = bytearray()
    truth = []
    used = {v: 0 for v in voices}
    speaker = rng.randrange(len(voices))
    silence = lambda s: b"\0\0" * int(s * RATE)  # noqa: E731
    pcm += silence(0.5)
    # seconds 0: each recording once, a turn each, the voices taking turns
    # while they have recordings left.
    left = lambda: [s for s, v in enumerate(voices) if used[v] < len(clips[v])]  # noqa: E731
    while len(pcm) / 2 / RATE < seconds or (seconds == 0 and left()):
        target = rng.uniform(2, 15)
        start = len(pcm) / 2 / RATE
        turn = bytearray()
        if seconds == 0:
            if speaker not in left():
                speaker = left()[0]
            turn += read_pcm(clips[voices[speaker]][used[voices[speaker]]])
            used[voices[speaker]] += 1
            target = 0
        while len(turn) / 2 / RATE < target:
            v = voices[speaker]
            clip = read_pcm(clips[v][used[v] % len(clips[v])])
            used[v] += 1
            if turn and (len(turn) + len(clip)) / 2 / RATE > 15:
                break
            if turn:
                turn += silence(0.1)
            turn += clip
        pcm += turn
        truth.append((start, len(pcm) / 2 / RATE, speaker))
        pcm += silence(rng.uniform(0.2, 0.7))
        if len(voices) > 1:
            speaker = rng.choice([s for s in range(len(voices)) if s != speaker])
    wav = os.path.join(folder, f"case{index}.wav")
    with wave.open(wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(pcm))
    return wav, truth, len(pcm) / 2 / RATE


def score(project, truth):
    """(error share, speakers found) of the project's lines."""
    words = []
    for line in project.get("lines", []):
        who = line.get("speaker", -1) if project.get("speakers") else -1
        for w in line.get("words", []):
            words.append((w["start"], w["end"], who))

    def true_speaker(t):
        best = min(truth, key=lambda r: 0 if r[0] <= t <= r[1] else min(abs(t - r[0]), abs(t - r[1])))
        return best[2]

    found = sorted({w[2] for w in words})
    speakers = sorted({r[2] for r in truth})
    time_by = {}
    total = 0
    for s, e, who in words:
        d = max(e - s, 0)
        total += d
        key = (who, true_speaker((s + e) / 2))
        time_by[key] = time_by.get(key, 0) + d
    best = 0
    slots = speakers + [None] * max(0, len(found) - len(speakers))
    for perm in itertools.permutations(slots, len(found)):
        best = max(best, sum(time_by.get((f, t), 0) for f, t in zip(found, perm)))
    return (1 - best / total if total else 0), (len(project.get("speakers", [])) or 1)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--only", help="run the cases whose name holds this text")
    parser.add_argument("--count", help="the count `speakers` is given: a number, or as many as each case has "
                        "(\"true\") or twice that (\"twice\"); found unless given")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if not args.no_build:
        subprocess.run(["cmake", "--build", build, "--target", "orvana-cli", "orvana-speech-worker"], check=True,
                       stdout=subprocess.DEVNULL)
    cli = os.path.join(build, "src", "cli", "orvana-cli")
    work = os.path.join(build, "bench-speakers")
    library = os.path.join(work, "library")
    os.makedirs(library, exist_ok=True)
    texts = phrases()
    clips = {}
    for n, name in enumerate(VOICES):
        if VOICES[name][0] == "again":
            clips[name] = clips[VOICES[name][1][0]][:VOICES[name][1][1]]
            continue
        # Each voice says its own part of the text.
        share = texts[n * 90:(n + 1) * 90] or texts[:90]
        clips[name] = voice_clips(os.path.join(work, "voices"), name, share)

    print(f"{'case':52} {'set':9} {'length':>7} {'error':>6} {'found':>5} {'time':>6} {'ratio':>6}")
    for index, (name, voices, seconds, tuned) in enumerate(CASES):
        if args.only and args.only not in name:
            continue
        wav, truth, length = make_case(work, index, name, voices, seconds, clips)
        stamp = json.dumps([voices, seconds, truth])
        heard = os.path.join(work, f"case{index}.heard.json")
        folder_note = os.path.join(work, f"case{index}.folder")
        fresh = os.path.exists(heard) and os.path.exists(folder_note) and \
            json.load(open(heard)).get("stamp") == stamp and os.path.isdir(open(folder_note).read().strip())
        if not fresh:
            mov = os.path.join(work, f"case{index}.mov")
            align.video(wav, mov)
            folder = subprocess.run([cli, "new", mov, "--library", library], check=True, capture_output=True,
                                    text=True).stdout.strip()
            subprocess.run([cli, "transcribe", folder, "--library", library], check=True, capture_output=True)
            project = json.load(open(os.path.join(folder, "project.json")))
            json.dump({"stamp": stamp, "project": project}, open(heard, "w"))
            open(folder_note, "w").write(folder)
        folder = open(folder_note).read().strip()
        json.dump(json.load(open(heard))["project"], open(os.path.join(folder, "project.json"), "w"))
        began = time.monotonic()
        count = []
        if args.count:
            n = {"true": len(voices), "twice": 2 * len(voices)}.get(args.count, args.count)
            count = ["--count", str(min(int(n), 6))]
        subprocess.run(["taskset", "-c", "0,1", cli, "speakers", folder, "--library", library, *count], check=True,
                       capture_output=True)
        took = time.monotonic() - began
        project = json.load(open(os.path.join(folder, "project.json")))
        error, found = score(project, truth)
        print(f"{name:52} {'tuned' if tuned else 'held-out':9} {length:6.0f}s {max(error, 0) * 100:5.1f}% {found:5} "
              f"{took:5.2f}s {took / length:6.3f}", flush=True)


if __name__ == "__main__":
    main()
