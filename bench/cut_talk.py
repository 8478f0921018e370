#!/usr/bin/env python3
"""Pause cutting on a long talk with natural pauses.

Joins the five LibriVox recordings of pocketsphinx-testdata, over and over
in a shuffled order, with pauses of 0.2 to 2.0 s between them (a little
room noise throughout), until the talk lasts SECONDS (default 600), under a
test picture. The script of what is said is known, so `orvana-cli align`
times every word; `orvana-cli cut --pauses 0.6` then cuts at the defaults.

Prints the share of the length removed and how many cuts touch a word (a
cut overlapping a word's timed span, or closer to it than 20 ms: target 0).
Uses the build in BUILD_DIR (default build).
"""
import json
import os
import random
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.environ.get("BUILD_DIR", os.path.join(root, "build"))
cli = os.path.join(build, "src", "cli", "orvana-cli")
data = "/usr/share/pocketsphinx/test/data/librivox"
seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 600.0


def transcripts():
    out = {}
    for line in open(os.path.join(data, "transcription")):
        text, _, rest = line.partition("</s>")
        out[rest.strip().strip("()")] = text.replace("<s>", "").strip()
    return out


def main():
    random.seed(19)
    texts = transcripts()
    ids = sorted(texts)
    work = tempfile.mkdtemp(prefix="orv-cut-talk-")
    parts, script, total = [], [], 0.0
    while total < seconds:
        order = ids[:]
        random.shuffle(order)
        for i in order:
            pause = random.uniform(0.2, 2.0)
            parts.append(("pause", pause))
            parts.append(("speech", i))
            script.append(texts[i])
            total += pause + float(subprocess.check_output(
                ["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                 os.path.join(data, i + ".wav")]).decode())
    listing = os.path.join(work, "parts.txt")
    with open(listing, "w") as f:
        for n, (kind, value) in enumerate(parts):
            if kind == "pause":
                path = os.path.join(work, "pause%d.wav" % n)
                subprocess.check_call(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                       "anoisesrc=c=pink:a=0.002:r=16000:d=%.3f" % value, "-ac", "1", path])
            else:
                path = os.path.join(data, value + ".wav")
            f.write("file '%s'\n" % path)
    talk = os.path.join(work, "talk.mp4")
    subprocess.check_call(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "concat", "-safe", "0", "-i",
                           listing, "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30", "-shortest",
                           "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-ar", "48000", talk])
    script_file = os.path.join(work, "script.txt")
    open(script_file, "w").write("\n".join(script) + "\n")
    library = os.path.join(work, "library")
    project = subprocess.check_output([cli, "new", talk, "--library", library]).decode().split("\n")[0]
    subprocess.check_call([cli, "align", project, "--script", script_file], stderr=subprocess.DEVNULL)
    out = subprocess.check_output([cli, "cut", project, "--pauses", "0.6"]).decode()
    p = json.load(open(os.path.join(project, "project.json")))
    words = [w for line in p["lines"] for w in line["words"]]
    cuts = p.get("cuts", [])
    touched = sum(1 for c in cuts for w in words
                  if c["start"] < w["end"] + 0.02 and w["start"] - 0.02 < c["end"])
    trimmed = p["trimEnd"] - p["trimStart"]
    removed = sum(c["end"] - c["start"] for c in cuts)
    print(out.strip())
    print("talk: %.1f s, %d words, %d pauses joined in" % (trimmed, len(words), len(script)))
    print("removed at the defaults: %.1f s of %.1f s (%.1f %%) in %d cuts" %
          (removed, trimmed, 100 * removed / trimmed, len(cuts)))
    print("cuts touching a word (within 20 ms): %d (target 0)" % touched)


if __name__ == "__main__":
    main()
