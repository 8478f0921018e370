#!/usr/bin/env python3
"""Captions land on their words after cutting.

Joins the five LibriVox recordings of pocketsphinx-testdata with 1.5 s
pauses under a test picture, then `orvana-cli caption --words 1
--remove-pauses 0.6 --srt` exports the cut video with one word per cue.
Recognising the exported video again (`orvana-cli transcribe --words 1`)
gives where the words are now; the words both runs heard (matched in
order) are compared. Prints the median and 95th percentile of the start
differences (target: median within 100 ms). Uses the build in BUILD_DIR
(default build).
"""
import difflib
import os
import re
import statistics
import subprocess
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.environ.get("BUILD_DIR", os.path.join(root, "build"))
cli = os.path.join(build, "src", "cli", "orvana-cli")
data = "/usr/share/pocketsphinx/test/data/librivox"


def cues(text):
    out = []
    for block in text.strip().split("\n\n"):
        lines = block.split("\n")
        if len(lines) < 3:
            continue
        h, m, s, ms = map(int, re.match(r"(\d+):(\d+):(\d+),(\d+)", lines[1]).groups())
        word = re.sub(r"[^a-z0-9']", "", " ".join(lines[2:]).lower())
        out.append((word, h * 3600 + m * 60 + s + ms / 1000))
    return out


def main():
    work = tempfile.mkdtemp(prefix="orv-cut-recognise-")
    ids = sorted(f[:-4] for f in os.listdir(data) if f.endswith(".wav"))
    listing = os.path.join(work, "parts.txt")
    pause = os.path.join(work, "pause.wav")
    subprocess.check_call(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "anullsrc=r=16000:cl=mono", "-t", "1.5", pause])
    with open(listing, "w") as f:
        for i in ids:
            f.write("file '%s'\nfile '%s'\n" % (os.path.join(data, i + ".wav"), pause))
    talk = os.path.join(work, "talk.mp4")
    subprocess.check_call(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "concat", "-safe", "0", "-i",
                           listing, "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30", "-shortest",
                           "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-ar", "48000", talk])
    out, srt, again = (os.path.join(work, n) for n in ("cut.mp4", "cut.srt", "again.srt"))
    library = os.path.join(work, "library")
    subprocess.check_call([cli, "caption", talk, "-o", out, "--library", library, "--words", "1", "--quality", "hd",
                           "--remove-pauses", "0.6", "--srt", srt], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    subprocess.check_call([cli, "transcribe", out, "--words", "1", "--srt", again], stderr=subprocess.DEVNULL)
    first, second = cues(open(srt).read()), cues(open(again).read())
    matcher = difflib.SequenceMatcher(a=[w for w, _ in first], b=[w for w, _ in second], autojunk=False)
    diffs = []
    for block in matcher.get_matching_blocks():
        for k in range(block.size):
            diffs.append(abs(first[block.a + k][1] - second[block.b + k][1]))
    diffs.sort()
    length = float(subprocess.check_output(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                            "csv=p=0", out]).decode())
    print("exported %.1f s from %.1f s of talk; %d words captioned, %d heard again, %d matched" %
          (length, float(subprocess.check_output(["ffprobe", "-v", "error", "-show_entries", "format=duration",
                                                  "-of", "csv=p=0", talk]).decode()), len(first), len(second),
           len(diffs)))
    print("word start differences: median %.0f ms, 95th percentile %.0f ms (target: median within 100 ms)" %
          (1000 * statistics.median(diffs), 1000 * diffs[int(0.95 * (len(diffs) - 1))]))


if __name__ == "__main__":
    main()
