#!/usr/bin/env python3
"""Script alignment: word times against speech whose word times are known.

The known times come from synthesised speech. Festival (voice kal_diphone)
reads paragraphs of the GPL-3 text in /usr/share/common-licenses, chosen so
that every word is plain letters (no digits, abbreviations or hyphens), and
its utterance structure says where each word's sound is: a word starts with
the first phone of its first syllable and ends with its last phone; the
pauses Festival puts between phrases belong to neither word. A written word
is one Festival token; when Festival splits it ("work's" into "work" and
"'s") the token's span is that of its parts. The paragraphs are taken in
order until they make ten minutes of speech; each is a recording of its
own, and all of them joined with 0.5 s pauses make the long one. The
synthesised corpus is kept in the build folder, so later runs start at once.

Before measuring, the script checks Festival's times against the sound:
after a pause, the energy should rise where the next word starts and fall
where the last one ends (words starting with a stop are left out of the
first, since their silent closure is part of the word).

`orvana-cli align VIDEO --script TEXT --words 1 --srt FILE` then times the
paragraph (as written) to the video of its sound (PCM under a test
picture): one cue per script word, paired in order with the reference
words. Prints the median and 95th percentile of the absolute error of the
word starts and ends, whether the cues carry exactly the script's words,
the word error rate of recognition alone (`orvana-cli transcribe`) on the
same recordings, and the wall time of the alignment as a fraction of the
sound's length: the best of --runs for the joined recordings, one run each
for the separate ones. The five LibriVox recordings of pocketsphinx-testdata
(each, and joined as bench/speech.py joins them) are aligned to their
transcripts for the text and the speed; nobody knows their word times.

Needs the packages festival, festvox-kallpc16k, ffmpeg and
pocketsphinx-testdata.

Usage: bench/align.py [--runs N] [--build DIR] [--no-build]
"""
import argparse
import array
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import wave

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from speech import ffmpeg, srt_words  # noqa: E402
from speech import prepare as librivox  # noqa: E402
from wer import distance, words  # noqa: E402

PROSE = "/usr/share/common-licenses/GPL-3"
VOICE = "/usr/share/festival/voices/english/kal_diphone"
LONG = 600  # seconds of speech in the joined recording, at least
PAUSE = 0.5  # seconds of silence between joined recordings
RATE = 16000
STOPS = {"p", "t", "k", "b", "d", "g", "ch", "jh"}

# For each token of an utterance, the words Festival says for it: token
# number, token text, the word's first phone, start, end. A word without
# syllables ("'s", whose sound joins the word before) has phone "0".
SCHEME = """(voice_kal_diphone)
(define (word_times utt file)
  (let ((fd (fopen file "w")) (k 0) (tok (utt.relation.first utt 'Token)))
    (while tok
      (mapcar
       (lambda (w)
         (if (item.relation w 'Word)
             (format fd "%d %s %s %f %f\\n" k (item.name tok)
                     (item.feat w "R:SylStructure.daughter1.daughter1.name")
                     (item.feat w "R:SylStructure.daughter1.daughter1.segment_start")
                     (item.feat w "word_end"))))
       (item.daughters tok))
      (set! k (+ k 1))
      (set! tok (item.next tok)))
    (fclose fd)))
"""


def script_words(text):
    """The words of a script as orvana-cli splits it: at white space, with a
    piece that is only punctuation joined to the word before it (or after
    it, at the very start)."""
    out, pending = [], ""
    for piece in text.split():
        if not any(c.isalnum() for c in piece):
            if out:
                out[-1] += piece
            else:
                pending += piece
        else:
            out.append(pending + piece)
            pending = ""
    return out


def plain(word):
    return re.sub(r"[^a-z']", "", word.lower()).strip("'")


def paragraphs():
    """The paragraphs of the prose whose words are all plain: letters with
    at most one inner apostrophe, punctuation around them, and no
    abbreviation in capitals. The letters that number items of a list
    ("a)") are left out."""
    ok = re.compile(r"""^[("'`]*([A-Za-z]+(?:'[A-Za-z]+)?)[.,;:!?)"']*$""")
    out = []
    for p in re.split(r"\n\s*\n", open(PROSE).read()):
        tokens = p.split()
        if tokens and re.fullmatch(r"[a-z]\)", tokens[0]):
            tokens = tokens[1:]
        matches = [ok.match(t) for t in tokens]
        if len(tokens) >= 25 and all(m and not (len(m.group(1)) > 1 and m.group(1).isupper()) for m in matches):
            out.append(" ".join(tokens))
    return out


def read_wav(path):
    with wave.open(path) as w:
        assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 2, RATE), path
        return w.readframes(w.getnframes())


def write_wav(path, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def video(wav, out):
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=320x240:rate=15", "-i", wav, "-shortest", "-c:v", "libx264",
           "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", out)


def synthesise(folder):
    """Festival's recordings of the paragraphs in `folder` (made once; a
    change of the text or of this program makes them again): pNN.wav at
    16 kHz, pNN.txt and pNN.times (word, first phone, start, end a line)."""
    texts = paragraphs()

    def quoted(s):
        return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'

    program = SCHEME + "".join(
        f"(set! utt (utt.synth (Utterance Text {quoted(t)})))\n"
        f'(word_times utt "raw/p{k:02}.times")\n'
        f"(utt.save.wave utt \"raw/p{k:02}.wav\" 'riff)\n" for k, t in enumerate(texts))
    stamp = os.path.join(folder, "corpus.scm")
    if os.path.exists(stamp) and open(stamp).read() == program:
        return len(texts)
    print(f"Synthesising {len(texts)} paragraphs with Festival into {folder}…", file=sys.stderr)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "raw"))
    open(os.path.join(folder, "raw", "corpus.scm"), "w").write(program)
    subprocess.run(["festival", "--batch", "raw/corpus.scm"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    for k, text in enumerate(texts):
        name = os.path.join(folder, f"p{k:02}")
        script = script_words(text)
        rows = [l.split() for l in open(os.path.join(folder, "raw", f"p{k:02}.times"))]
        spans = {}
        for token, tname, phone, start, end in rows:
            if phone == "0":
                continue
            first = spans.get(int(token))
            spans[int(token)] = (tname, phone, float(start), float(end)) if first is None else (*first[:3], float(end))
        if sorted(spans) != list(range(len(script))):
            sys.exit(f"p{k:02}: Festival read {len(spans)} words with sound, the script has {len(script)}")
        with open(name + ".times", "w") as out:
            for i, word in enumerate(script):
                token, phone, start, end = spans[i]
                if plain(token) != plain(word):
                    sys.exit(f"p{k:02}: Festival's word {i} is {token!r}, the script's {word!r}")
                out.write(f"{word} {phone} {start:.6f} {end:.6f}\n")
        ffmpeg("-i", os.path.join(folder, "raw", f"p{k:02}.wav"), "-ac", "1", "-ar", str(RATE), "-c:a",
               "pcm_s16le", name + ".wav")
        open(name + ".txt", "w").write(text + "\n")
    open(stamp, "w").write(program)
    return len(texts)


def corpus(folder):
    """The Festival recordings: (name, video, script file, seconds, reference)
    for the paragraphs that make LONG seconds, then for all of them joined;
    a reference is a list of (word, first phone, start, end)."""
    count = synthesise(folder)
    inputs, frames, refs, texts = [], [], [], []
    offset = 0.0
    for k in range(count):
        name = os.path.join(folder, f"p{k:02}")
        sound = read_wav(name + ".wav")
        seconds = len(sound) / 2 / RATE
        ref = [(w, p, float(s), float(e)) for w, p, s, e in (l.split() for l in open(name + ".times"))]
        if not os.path.exists(name + ".mov"):
            video(name + ".wav", name + ".mov")
        inputs.append((f"p{k:02}", name + ".mov", name + ".txt", seconds, ref))
        if frames:
            frames.append(b"\0\0" * int(PAUSE * RATE))
            offset += PAUSE
        frames.append(sound)
        refs += [(w, p, s + offset, e + offset) for w, p, s, e in ref]
        texts.append(open(name + ".txt").read())
        offset += seconds
        if offset >= LONG:
            break
    else:
        sys.exit(f"{PROSE} makes only {offset:.0f} s of speech")
    joined = os.path.join(folder, "joined")
    if not os.path.exists(joined + ".mov") or open(joined + ".txt").read() != "\n".join(texts):
        write_wav(joined + ".wav", b"".join(frames))
        with open(joined + ".times", "w") as out:
            out.writelines(f"{w} {p} {s:.6f} {e:.6f}\n" for w, p, s, e in refs)
        open(joined + ".txt", "w").write("\n".join(texts))
        video(joined + ".wav", joined + ".mov")
    inputs.append(("joined", joined + ".mov", joined + ".txt", offset, refs))
    return inputs


def percentile(values, q):
    """The nearest-rank percentile."""
    v = sorted(values)
    return v[max(0, math.ceil(q / 100 * len(v)) - 1)]


def median(values):
    return percentile(values, 50)


def check_reference(folder, inputs):
    """How far the sound's energy agrees with Festival's times where a pause
    shows a word boundary: the first moment after the pause's middle where
    the next 5 ms pass 0.3 % of the recording's peak, against the start of
    the word after the pause, and the last such moment before it against
    the end of the word before. Seconds: (onsets, ends), each later minus
    Festival's time."""
    onsets, ends = [], []
    for name, _, _, _, ref in inputs[:-1]:
        a = array.array("h", read_wav(os.path.join(folder, name + ".wav")))
        if sys.byteorder == "big":
            a.byteswap()
        width = RATE // 200
        floor = 0.003 * max(abs(x) for x in a)

        def loud(t):
            i = max(0, int(t * RATE))
            chunk = a[i:i + width]
            return math.sqrt(sum(x * x for x in chunk) / max(1, len(chunk))) >= floor

        previous = 0.0
        for k, (_, phone, start, end) in enumerate(ref):
            if start - previous >= 0.1 and phone not in STOPS:
                t = (previous + start) / 2
                while not loud(t) and t < end:
                    t += 0.001
                onsets.append(t - start)
            if k + 1 < len(ref) and ref[k + 1][2] - end >= 0.1:
                t = (end + ref[k + 1][2]) / 2
                while not loud(t - width / RATE) and t > start:
                    t -= 0.001
                ends.append(t - end)
            previous = end
    return onsets, ends


def parse_srt(text):
    """The cues of an SRT file: (start, end, text) in seconds."""
    def seconds(stamp):
        h, m, s = stamp.replace(",", ".").split(":")
        return int(h) * 3600 + int(m) * 60 + float(s)

    cues = []
    for block in re.split(r"\n\s*\n", text.strip()):
        lines = block.splitlines()
        m = re.match(r"(\S+) --> (\S+)", lines[1] if len(lines) > 1 else "")
        if not m:
            sys.exit(f"not an SRT cue: {block!r}")
        cues.append((seconds(m.group(1)), seconds(m.group(2)), " ".join(lines[2:])))
    return cues


def align(cli, video_, script, folder):
    """The cues orvana-cli makes for the script, and the wall time."""
    out = os.path.join(folder, "aligned.srt")
    start = time.monotonic()
    p = subprocess.run([cli, "align", video_, "--script", script, "--words", "1", "--srt", out],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    took = time.monotonic() - start
    if p.returncode:
        sys.exit(f"orvana-cli align {video_} failed ({p.returncode}): {p.stderr.strip()[-500:]}")
    return parse_srt(open(out).read()), took


class Row:
    def __init__(self, name):
        self.name, self.seconds, self.words, self.took = name, 0.0, 0, 0.0
        self.starts, self.ends = [], []
        self.mismatched, self.aligned, self.heard, self.ref = 0, 0, 0, 0
        self.failed = []

    def add(self, seconds, script, cues, took, heard, ref=None):
        """One recording: its script's words as written, the aligned cues,
        the alignment's wall time, the transcription's text and the
        reference word times, if known."""
        self.seconds += seconds
        self.words += len(script)
        self.took += took
        got = [c[2] for c in cues]
        if got != script:
            self.mismatched += len(script) if len(got) != len(script) else sum(a != b for a, b in zip(got, script))
            self.failed.append(f"{len(got)} cues for {len(script)} words" if len(got) != len(script) else
                               next(f"cue {k + 1} is {a!r}, the script says {b!r}"
                                    for k, (a, b) in enumerate(zip(got, script)) if a != b))
        if ref is not None and len(cues) == len(ref):
            self.starts += [abs(c[0] - r[2]) for c, r in zip(cues, ref)]
            self.ends += [abs(c[1] - r[3]) for c, r in zip(cues, ref)]
        expected = words(" ".join(script))
        self.aligned += distance(expected, words(" ".join(got)))
        self.heard += distance(expected, srt_words(heard))
        self.ref += len(expected)

    def line(self):
        def ms(values, q):
            return f"{1000 * percentile(values, q):5.0f}" if values else "    -"

        text = "yes" if not self.mismatched else f"{self.mismatched} off"
        return (f"{self.name:<17} {self.seconds:7.1f} {self.words:5d} {ms(self.starts, 50)} {ms(self.starts, 95)} "
                f"{ms(self.ends, 50)} {ms(self.ends, 95)} {text:>7} {100 * self.aligned / self.ref:6.1f}% "
                f"{100 * self.heard / self.ref:6.1f}% "
                f"{self.took:7.1f} {self.took / self.seconds:6.3f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default=os.environ.get("BUILD_DIR", "build-bench"))
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    missing = [p for p, there in (("festival", shutil.which("festival")), ("festvox-kallpc16k", os.path.isdir(VOICE)),
                                  ("ffmpeg", shutil.which("ffmpeg")),
                                  ("pocketsphinx-testdata", os.path.isdir("/usr/share/pocketsphinx/test/data")))
               if not there]
    if missing:
        sys.exit(f"bench/align.py needs the packages {' '.join(missing)} (scripts/setup installs them)")
    root = os.path.dirname(here)
    build = os.path.join(root, args.build)
    if not args.no_build:
        subprocess.run(["./scripts/build"], cwd=root, check=True, stdout=subprocess.DEVNULL,
                       env={**os.environ, "BUILD_DIR": args.build, "BUILD_TYPE": "Release"})
    cli = os.path.join(build, "src", "cli", "orvana-cli")
    folder = os.path.join(build, "bench-align")
    festival = corpus(folder)

    onsets, ends = check_reference(folder, festival)
    print(f"Festival's word times against the sound where a pause shows the boundary: the energy rises "
          f"{1000 * median(onsets):+.0f} ms from the word's start (median; p95 of the distance "
          f"{1000 * percentile([abs(x) for x in onsets], 95):.0f} ms; {len(onsets)} words not starting with a "
          f"stop) and falls {1000 * median(ends):+.0f} ms from its end (p95 "
          f"{1000 * percentile([abs(x) for x in ends], 95):.0f} ms; {len(ends)} words)")

    with tempfile.TemporaryDirectory() as tmp:
        # The first transcription with a model writes its trimmed dictionary
        # into the cache (once per model and machine); measure what follows.
        os.environ["XDG_CACHE_HOME"] = os.path.join(tmp, "cache")
        os.makedirs(os.path.join(tmp, "librivox"))
        books = []
        for name, _, video_, seconds, ref in librivox(os.path.join(tmp, "librivox")):
            script = os.path.join(tmp, "librivox", name + ".txt")
            open(script, "w").write(" ".join(ref) + "\n")
            books.append((name, video_, script, seconds, None))
        subprocess.run([cli, "transcribe", books[0][1]], capture_output=True, check=True)
        align(cli, books[0][1], books[0][2], tmp)

        print(f"\n{'recording':<17} {'audio s':>7} {'words':>5} {'start ms':>11} {'end ms':>11} {'script':>7} "
              f"{'WER aln':>7} {'WER rec':>7} {'align s':>7} {'share':>6}")
        print(f"{'':<17} {'':>7} {'':>5} {'med':>5} {'p95':>5} {'med':>5} {'p95':>5} {'words':>7}")
        failures = []
        for title, inputs in (("GPL-3", festival), ("LibriVox", books)):
            separate, joined = Row(f"{title}, {len(inputs) - 1} files"), Row(f"{title}, joined")
            for name, video_, script, seconds, ref in inputs:
                row = joined if name == "joined" else separate
                cues, took = align(cli, video_, script, tmp)
                for _ in range(args.runs - 1 if row is joined else 0):
                    took = min(took, align(cli, video_, script, tmp)[1])
                heard = subprocess.run([cli, "transcribe", video_], capture_output=True, text=True,
                                       check=True).stdout
                before = len(row.failed)
                row.add(seconds, script_words(open(script).read()), cues, took, heard, ref)
                failures += [f"{title} {name}: {f}" for f in row.failed[before:]]
            print(separate.line())
            print(joined.line())
        print("Targets: word starts within 50 ms (median) and 150 ms (p95) on the read GPL-3; the cues carry "
              f"the script's words exactly; aligning takes under 0.25 of the sound's length (joined: best of "
              f"{args.runs}).")
        for f in failures:
            print(f)


if __name__ == "__main__":
    main()
