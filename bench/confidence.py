#!/usr/bin/env python3
"""How well a recognised word's confidence tells the wrong words.

Recordings with known text: the plain paragraphs of the GPL-3 text
(bench/align.py's corpus) read by several synthetic voices, and the five
LibriVox recordings of pocketsphinx-testdata. Festival's kal_diphone
(bench/align.py's recordings, made once into BUILD/bench-align) and
ked_diphone read every paragraph; Festival's cmu_us_slt_arctic_hts and
eSpeak NG (en-us at 160 and 135 words a minute, en-gb at 190) read every
fourth (numbers 1, 5, 9, …; made once into BUILD/bench-confidence). The
recognised words of each are aligned to its text (edit distance on
lower-case words without punctuation); a recognised word is wrong when it
is not aligned to an equal word of the text.

- Fit (--fit): the decoder's cues for every token (`confidence_words cues`,
  SpeechConfidence::features) of the training recordings, the even-numbered
  paragraphs read by kal_diphone and ked_diphone, fitted with a logistic
  model (Newton's method, a little ridge). Prints the weights to put in
  src/speech/confidence.cpp.
- Measure: the caption words with their confidence as the application makes
  them (`confidence_words words`) on the held-out recordings: the odd
  paragraphs of the two training voices (held-out text), the other voices
  (held-out voices and text) and LibriVox (the one real voice), each set on
  its own, all pooled, and pooled without eSpeak NG ("typical": the
  recogniser gets most of eSpeak NG's words wrong). Per set: the words
  sorted by confidence, the share of all wrong words found among the least
  certain 20 % and 10 % of the words, beside the lattice's posterior alone
  for the same tokens; the most the 10 % can hold (10 % of the words over
  the wrong ones); the share of words below WordConfidence::defaultThreshold
  (read from src/model/confidence.h). Then a reliability table of the
  typical words: by tenths of confidence, the share that is right.
  Targets: at least 55 % among the least certain 20 %, 40 % among the 10 %;
  about one word in five below the threshold on typical speech. Takes about
  four minutes on 2 cores (five with --fit), after the voices are made once.
- Time (--baseline BUILD): `orvana-cli transcribe` of the LibriVox
  recordings joined (27 s) with this build and with BUILD (one without
  confidences), interleaved, --runs rounds; prints the medians and their
  ratio. Target: at most 1.15x.

Needs festival, festvox-kallpc16k, festvox-kdlpc16k, festvox-us-slt-hts,
espeak-ng, ffmpeg and pocketsphinx-testdata.

Usage: bench/confidence.py [--build DIR] [--no-build] [--fit] [--baseline DIR] [--runs N]
"""
import argparse
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import align  # noqa: E402
from speech import DATA, IDS  # noqa: E402
from speech import prepare as librivox_videos  # noqa: E402
from wer import words as plain_words  # noqa: E402

TRAIN_LIBRIVOX = set()  # the one real voice: held out whole


# Spellings of the same spoken word: the recogniser's dictionary writes
# "mr" where the transcripts write "mister".
SAME = {"mr": "mister", "mrs": "missus"}


def normal(word):
    word = re.sub(r"[^\w']+", "", word.lower())
    return SAME.get(word, word)


def wrong_flags(ref, hyp):
    """For each hypothesis word, whether it is not aligned to an equal
    reference word in a least-edit alignment."""
    n, m = len(ref), len(hyp)
    d = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n + 1):
        d[i][0] = i
    for j in range(m + 1):
        d[0][j] = j
    for i in range(1, n + 1):
        for j in range(1, m + 1):
            d[i][j] = min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]))
    wrong = [True] * m
    i, j = n, m
    while i > 0 and j > 0:
        if d[i][j] == d[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]):
            wrong[j - 1] = ref[i - 1] != hyp[j - 1]
            i, j = i - 1, j - 1
        elif d[i][j] == d[i][j - 1] + 1:
            j -= 1
        else:
            i -= 1
    return wrong


# The other voices reading the same paragraphs: (name, how, reads which
# paragraphs, trained on?). Festival's kal_diphone (bench/align.py's corpus)
# and ked_diphone read every paragraph, the even-numbered ones to fit on;
# the held-out voices read a quarter of the paragraphs (numbers 1, 5, 9, …),
# all held out, so the run stays short.
VOICES = [
    ("ked", ("festival", "voice_ked_diphone"), lambda k: True),
    ("slt", ("festival", "voice_cmu_us_slt_arctic_hts"), lambda k: k % 4 == 1),
    ("espeak-us", ("espeak-ng", "en-us", "160"), lambda k: k % 4 == 1),
    ("espeak-gb", ("espeak-ng", "en-gb", "190"), lambda k: k % 4 == 1),
    ("espeak-us-slow", ("espeak-ng", "en-us+m3", "135"), lambda k: k % 4 == 1),
]
TRAIN_VOICES = {"kal", "ked"}


def other_voices(build, count):
    """The other voices' recordings (made once into BUILD/bench-confidence;
    a change of a voice's text or settings makes it again): (voice, k, wav)."""
    texts = align.paragraphs()[:count]
    out = []
    for voice, how, reads in VOICES:
        folder = os.path.join(build, "bench-confidence", voice)
        os.makedirs(folder, exist_ok=True)
        for k, text in enumerate(texts):
            if not reads(k):
                continue
            wav = os.path.join(folder, f"p{k:02}.wav")
            stamp = os.path.join(folder, f"p{k:02}.txt")
            said = repr(how) + "\n" + text + "\n"
            if not (os.path.exists(wav) and os.path.exists(stamp) and open(stamp).read() == said):
                raw = os.path.join(folder, f"p{k:02}.raw.wav")
                if how[0] == "festival":
                    quoted = '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'
                    program = f"({how[1]})\n(utt.save.wave (utt.synth (Utterance Text {quoted})) \"{raw}\" 'riff)\n"
                    subprocess.run(["festival", "--batch", "--pipe"], input=program, text=True, check=True,
                                   stdout=subprocess.DEVNULL)
                else:
                    subprocess.run(["espeak-ng", "-v", how[1], "-s", how[2], "-w", raw, text], check=True)
                align.ffmpeg("-i", raw, "-ac", "1", "-ar", str(align.RATE), "-c:a", "pcm_s16le", wav)
                os.unlink(raw)
                open(stamp, "w").write(said)
            out.append((voice, k, wav))
    return out


def recordings(build):
    """(set, wav, reference words, training?) of every recording: the set
    names the voice and whether its paragraphs are the held-out ones."""
    out = []
    folder = os.path.join(build, "bench-align")
    count = align.synthesise(folder)
    texts = {}
    for k in range(count):
        name = os.path.join(folder, f"p{k:02}")
        texts[k] = plain_words(open(name + ".txt").read())
        out.append(("kal", name + ".wav", texts[k], k % 2 == 0))
    for voice, k, wav in other_voices(build, count):
        out.append((voice, wav, texts[k], voice in TRAIN_VOICES and k % 2 == 0))
    refs = {}
    for line in open(os.path.join(DATA, "transcription")):
        m = re.search(r"\((\S+)\)\s*$", line)
        refs[m.group(1)[-4:]] = plain_words(line)
    for i in IDS:
        wav = os.path.join(DATA, f"sense_and_sensibility_01_austen_64kb-{i}.wav")
        out.append(("LibriVox", wav, refs[i], i in TRAIN_LIBRIVOX))
    return out


def run(tool, mode, wavs):
    text = subprocess.run([tool, mode, *wavs], check=True, capture_output=True, text=True).stdout
    rows = {}
    for line in text.splitlines():
        if line.startswith("#"):
            continue
        f = line.split("\t")
        rows.setdefault(f[0], []).append(f[1:])
    return rows


def labelled(rows, ref):
    """The rows with words, each with whether it is wrong; words that are
    only punctuation are left out, and a row of several words counts as
    all of them."""
    hyp, owner = [], []
    for k, r in enumerate(rows):
        for w in plain_words(r[2]):
            hyp.append(normal(w))
            owner.append(k)
    flags = wrong_flags([normal(w) for w in ref], hyp)
    return [(rows[owner[j]], flags[j]) for j in range(len(hyp))]


def shares(scored):
    """(share of wrong words in the least certain 20 %, in the 10 %) of
    (confidence, wrong) pairs."""
    total = sum(w for _, w in scored)
    ranked = sorted(scored, key=lambda s: s[0])
    out = []
    for part in (0.2, 0.1):
        n = round(part * len(ranked))
        out.append(sum(w for _, w in ranked[:n]) / total if total else float("nan"))
    return out


def fit(x, y, ridge=1e-2, rounds=30):
    """Logistic regression by Newton's method: (weights, bias)."""
    k = len(x[0]) + 1
    rows = [[1.0, *r] for r in x]
    w = [0.0] * k
    for _ in range(rounds):
        g = [ridge * w[a] if a else 0.0 for a in range(k)]
        h = [[(ridge if a == b and a else 0.0) for b in range(k)] for a in range(k)]
        for r, t in zip(rows, y):
            z = sum(wa * ra for wa, ra in zip(w, r))
            p = 1 / (1 + math.exp(-max(-30, min(30, z))))
            for a in range(k):
                g[a] += (p - t) * r[a]
                for b in range(k):
                    h[a][b] += p * (1 - p) * r[a] * r[b]
        step = solve(h, g)
        w = [wa - sa for wa, sa in zip(w, step)]
    return w[1:], w[0]


def solve(a, b):
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[c][c]:
                f = m[r][c] / m[c][c]
                m[r] = [x - f * y for x, y in zip(m[r], m[c])]
    return [m[i][n] / m[i][i] if m[i][i] else 0.0 for i in range(n)]


def threshold():
    text = open(os.path.join(here, "..", "src", "model", "confidence.h")).read()
    return float(re.search(r"defaultThreshold = ([0-9.]+);", text).group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--fit", action="store_true")
    parser.add_argument("--baseline")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if not args.no_build:
        subprocess.run(["cmake", "--build", build, "--target", "confidence_words", "orvana-cli"], check=True,
                       stdout=subprocess.DEVNULL)
    tool = os.path.join(build, "bench", "confidence_words")
    inputs = recordings(build)

    if args.fit:
        train = [r for r in inputs if r[3]]
        rows = run(tool, "cues", [r[1] for r in train])
        x, y = [], []
        for _name, wav, ref, _ in train:
            for row, wrong in labelled(rows.get(wav, []), ref):
                x.append([float(v) for v in row[5:row.index("|")]])
                y.append(0.0 if wrong else 1.0)
        weights, bias = fit(x, y)
        print(f"Fitted on {len(y)} tokens of {len(train)} recordings, {int(len(y) - sum(y))} wrong:")
        print("  weights {" + ", ".join(f"{w:.3f}" for w in weights) + "}, bias " + f"{bias:.3f}")
        print("Rebuild with these in src/speech/confidence.cpp before measuring.\n")

    below = threshold()
    held = [r for r in inputs if not r[3]]
    began = time.monotonic()
    cues = run(tool, "cues", [r[1] for r in held])
    made = run(tool, "words", [r[1] for r in held])
    took = time.monotonic() - began
    print(f"Held-out recordings; threshold {below}")
    print(f"{'set':16} {'words':>6} {'wrong':>6} {'posterior 20%':>14} {'10%':>6} {'ours 20%':>9} {'10%':>6}"
          f" {'ceiling':>8} {'below':>6} {'fifth at':>9}")
    names = list(dict.fromkeys(r[0] for r in held))
    # Pooled: every held-out set, and the typical ones without eSpeak NG,
    # whose voices the recogniser gets mostly wrong.
    typical = [n for n in names if not n.startswith("espeak")]
    scored = {}
    for title in names + ["pooled", "typical"]:
        chosen = [r for r in held if r[0] == title or title == "pooled" or (title == "typical" and r[0] in typical)]
        posterior, ours = [], []
        for _name, wav, ref, _ in chosen:
            posterior += [(float(r[3]), w) for r, w in labelled(cues.get(wav, []), ref)]
            ours += [(float(r[3]) if r[3] != "-" else 1.0, w) for r, w in labelled(made.get(wav, []), ref)]
        scored[title] = ours
        p20, p10 = shares(posterior)
        o20, o10 = shares(ours)
        under = sum(c < below for c, _ in ours) / len(ours)
        wrong = sum(w for _, w in ours)
        ceiling = min(1, 0.1 * len(ours) / wrong) if wrong else float("nan")
        fifth = sorted(c for c, _ in ours)[len(ours) // 5]
        print(f"{title:16} {len(ours):6} {wrong:6} {p20:14.0%} {p10:6.0%} {o20:9.0%} {o10:6.0%} {ceiling:8.0%}"
              f" {under:6.0%} {fifth:9.2f}")
    print("(\"ceiling\": the most the 10 % can hold; \"fifth at\": the confidence that one word in five is below;"
          " \"typical\": the sets without eSpeak NG.)\nTargets: ours >= 55 % of the wrong words among the least"
          " certain 20 %, >= 40 % among the 10 %; about 20 % below the threshold on typical speech.")
    print(f"Recognition of the held-out recordings, both ways: {took:.0f} s")

    # Whether a confidence reads as the chance that the word is right: the
    # typical words by tenths of their confidence.
    print("\nReliability (typical held-out words): confidence, words, share right")
    bins = [[] for _ in range(10)]
    for c, w in scored["typical"]:
        bins[min(int(c * 10), 9)].append(0 if w else 1)
    for k, b in enumerate(bins):
        if b:
            print(f"  {k / 10:.1f}-{(k + 1) / 10:.1f} {len(b):6} {sum(b) / len(b):6.0%}")

    if args.baseline:
        cli = os.path.join(build, "src", "cli", "orvana-cli")
        base = os.path.join(os.path.abspath(args.baseline), "src", "cli", "orvana-cli")
        with tempfile.TemporaryDirectory() as tmp:
            video = [v for name, _w, v, _s, _r in librivox_videos(tmp) if name == "joined"][0]
            times = {cli: [], base: []}
            for k in range(args.runs + 1):
                for program in (cli, base) if k % 2 == 0 else (base, cli):
                    began = time.monotonic()
                    subprocess.run([program, "transcribe", video], check=True, capture_output=True)
                    if k:  # the first round fills the dictionary caches
                        times[program].append(time.monotonic() - began)
            ours, theirs = statistics.median(times[cli]), statistics.median(times[base])
            print(f"\nRecognition of the joined LibriVox recordings (median of {args.runs}): with confidences "
                  f"{ours:.2f} s, without {theirs:.2f} s, ratio {ours / theirs:.2f} (target <= 1.15)")


if __name__ == "__main__":
    main()
