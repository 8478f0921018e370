#!/usr/bin/env python3
"""Captions that read right: the user's words and names, capitals, numbers.

Festival (voice kal_diphone) reads sentences whose words are known, each
put under a test picture, and `orvana-cli transcribe` captions them:

- Names: twenty sentences, each with a name nobody's dictionary has
  ("Quillane", "Zorvath"), captioned with and without a word list of the
  twenty names. Prints the share of names written exactly as listed, the
  word error rate of the other words, and how often a listed name shows in
  ten sentences that hold none (false hits) and in the five LibriVox
  recordings of pocketsphinx-testdata.
- Speed: the twenty sentences joined, captioned without a list and with a
  list of 1000 entries (the twenty names and 980 made-up ones): the best of
  --runs wall times of each.
- Numbers: fifty sentences with a number of every kind captions write in
  digits (percentages, money, clock times, years, numbers from 10 up,
  ordinals from 10th up). Of the numbers recognised as the words said
  (`--spelled-numbers`), the share written in the expected form.
- Capitals: the LibriVox recordings against their text as the book prints
  it (each recording begun with a capital, as a caption of its own is); the word error rate with and without telling case apart, without a
  word list and with one that names "John Dashwood".

Needs festival, festvox-kallpc16k, ffmpeg and pocketsphinx-testdata.

Usage: bench/readable.py [--runs N] [--build DIR] [--no-build] [--only PART]
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from speech import ffmpeg, srt_words  # noqa: E402
from speech import prepare as librivox  # noqa: E402
from wer import distance  # noqa: E402

NAMES = [
    ("Yesterday Brastow called me about the new contract.", "Brastow"),
    ("We drove with Quillane to the harbour last night.", "Quillane"),
    ("The report from Mendrika arrived this morning.", "Mendrika"),
    ("I think Zorvath will present the results on Friday.", "Zorvath"),
    ("Please send the invoice to Telvani before noon.", "Telvani"),
    ("My sister met Ardegast at the conference in spring.", "Ardegast"),
    ("The meeting with Corlindo was moved to next week.", "Corlindo"),
    ("Our team hired Vessaline as the new designer.", "Vessaline"),
    ("Ask Drummelow whether the shipment is ready.", "Drummelow"),
    ("The garden behind the Holloran house needs water.", "Holloran"),
    ("We bought the software from Kestrova last year.", "Kestrova"),
    ("The doctor told Pennick to rest for a few days.", "Pennick"),
    ("Everyone agreed that Marivelle gave the best talk.", "Marivelle"),
    ("The train to Ostbridge leaves in ten minutes.", "Ostbridge"),
    ("I sent the photos to Galbreth and his brother.", "Galbreth"),
    ("The new store by Fenwhistle opens on Monday.", "Fenwhistle"),
    ("She learned to cook from Altamira in the summer.", "Altamira"),
    ("The children played with Rusko in the park.", "Rusko"),
    ("Let us ask Thorncastle about the missing files.", "Thorncastle"),
    ("The concert by Lindqvar was sold out quickly.", "Lindqvar"),
]

CONTROL = [
    "The weather was cold and the roads were empty.",
    "We walked along the river until it got dark.",
    "Please close the window before you leave the room.",
    "The book on the table belongs to my neighbour.",
    "They finished the project a week early.",
    "Coffee tastes better when the beans are fresh.",
    "The bus was late again this morning.",
    "He forgot his keys at the office.",
    "The museum opens at nine on weekdays.",
    "Our new kitchen has a large window.",
]

# (what Festival reads, the words said as the recogniser writes them, the
# caption's form)
NUMBERS = [
    ("Prices went up by twenty five percent this year.", "twenty five percent", "25%"),
    ("About forty percent of the people agreed.", "forty percent", "40%"),
    ("Only five percent of the tickets are left.", "five percent", "5%"),
    ("The tax rate is twelve percent now.", "twelve percent", "12%"),
    ("Sales fell by sixty percent in winter.", "sixty percent", "60%"),
    ("Nearly ninety percent of users stayed.", "ninety percent", "90%"),
    ("The battery was at thirty percent.", "thirty percent", "30%"),
    ("We saved fifteen percent on the order.", "fifteen percent", "15%"),
    ("The ticket costs five dollars.", "five dollars", "$5"),
    ("Lunch was twelve dollars with the tip.", "twelve dollars", "$12"),
    ("The book sells for twenty dollars online.", "twenty dollars", "$20"),
    ("I paid four dollars and fifty cents for it.", "four dollars and fifty cents", "$4.50"),
    ("The room was a hundred dollars a night.", "a hundred dollars", "$100"),
    ("They raised fifty dollars for the school.", "fifty dollars", "$50"),
    ("The fine is thirty dollars.", "thirty dollars", "$30"),
    ("A coffee costs three dollars here.", "three dollars", "$3"),
    ("The train leaves at ten thirty a m.", "ten thirty a.m.", "10:30"),
    ("The shop closes at nine p m.", "nine p.m.", "9"),
    ("We met at eleven fifteen a m.", "eleven fifteen a.m.", "11:15"),
    ("The show starts at seven forty five p m.", "seven forty five p.m.", "7:45"),
    ("Breakfast is served until ten a m.", "ten a.m.", "10"),
    ("The flight lands at six twenty p m.", "six twenty p.m.", "6:20"),
    ("The house was built in nineteen ninety nine.", "nineteen ninety nine", "1999"),
    ("She was born in nineteen eighty four.", "nineteen eighty four", "1984"),
    ("The company started in two thousand and ten.", "two thousand and ten", "2010"),
    ("The bridge opened in eighteen ninety.", "eighteen ninety", "1890"),
    ("The law changed in nineteen sixty five.", "nineteen sixty five", "1965"),
    ("We moved here in two thousand and five.", "two thousand and five", "2005"),
    ("The war ended in nineteen forty five.", "nineteen forty five", "1945"),
    ("There were forty two people at the party.", "forty two", "42"),
    ("The class has twenty students.", "twenty", "20"),
    ("He ran thirteen miles on Sunday.", "thirteen", "13"),
    ("The box holds fifty six bottles.", "fifty six", "56"),
    ("We planted a hundred and twenty trees.", "a hundred and twenty", "120"),
    ("The road is eighty miles long.", "eighty", "80"),
    ("She read seventy pages last night.", "seventy", "70"),
    ("The hall seats three hundred people.", "three hundred", "300"),
    ("The team won eleven games in a row.", "eleven", "11"),
    ("The song has been played two thousand times.", "two thousand", "2000"),
    ("The village has fifteen hundred people.", "fifteen hundred", "1500"),
    ("They waited for ninety minutes.", "ninety", "90"),
    ("The parcel weighs sixteen pounds.", "sixteen", "16"),
    ("It is her twentieth birthday today.", "twentieth", "20th"),
    ("He finished in the fifteenth place.", "fifteenth", "15th"),
    ("The office is on the twelfth floor.", "twelfth", "12th"),
    ("This is the fiftieth time I asked.", "fiftieth", "50th"),
    ("The meeting is on the thirtieth of June.", "thirtieth", "30th"),
    ("We celebrated our fortieth year.", "fortieth", "40th"),
    ("The race ends on the eleventh lap.", "eleventh", "11th"),
    ("The nineteenth century was long.", "nineteenth", "19th"),
]

# The LibriVox sentences as the book prints them, each recording begun
# with a capital as a caption of its own is.
PRINTED = [
    "And Mr. John Dashwood had then leisure to consider how much there might be prudently in his power to do for them.",
    "He was not an ill-disposed young man,",
    "Unless to be rather cold-hearted and rather selfish is to be ill-disposed:",
    "Had he married a more amiable woman, he might have been made still more respectable than he was;",
    "He might even have been made amiable himself;",
]


def tokens(text, case=True):
    """Words without punctuation, hyphens as spaces; lower case unless `case`."""
    text = re.sub(r"(?<=\w)-(?=\w)", " ", text)
    out = [re.sub(r"^[^\w$£€]+|[^\w%]+$", "", w) for w in text.split()]
    out = [w for w in out if w]
    return out if case else [w.lower() for w in out]


def synthesise(folder, name, text):
    raw = os.path.join(folder, name + ".raw.wav")
    video = os.path.join(folder, name + ".mov")
    if not os.path.exists(video):
        subprocess.run(["text2wave", "-o", raw, "-eval", "(voice_kal_diphone)"], input=text.encode(),
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=320x240:rate=15", "-i", raw, "-shortest", "-ar", "16000",
               "-ac", "1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le",
               video)
    return video


def joined(folder, videos):
    out = os.path.join(folder, "joined.mov")
    if not os.path.exists(out):
        parts = []
        for v in videos:
            parts += ["-i", v]
        n = len(videos)
        graph = "".join(f"[{k}:v][{k}:a]" for k in range(n)) + f"concat=n={n}:v=1:a=1[v][a]"
        ffmpeg(*parts, "-filter_complex", graph, "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset",
               "ultrafast", "-c:a", "pcm_s16le", out)
    return out


def caption(cli, video, *extra):
    r = subprocess.run([cli, "transcribe", video, *extra], capture_output=True, text=True, check=True)
    lines = [l for l in r.stdout.splitlines() if l.strip() and not re.match(r"^\d+$|^\d\d:", l)]
    return " ".join(lines)


def made_up(count, seed=7):
    rng = random.Random(seed)
    first = ["br", "qu", "m", "z", "t", "ard", "c", "v", "dr", "k", "p", "g", "f", "l", "th", "s", "h", "n"]
    vowels = ["a", "e", "i", "o", "u", "ae", "io"]
    ends = ["stow", "lane", "rika", "vath", "vani", "gast", "lindo", "line", "low", "ran", "rova", "nick", "ville",
            "bridge", "breth", "wick", "mira", "sko", "castle", "qvar"]
    out = set()
    while len(out) < count:
        out.add((rng.choice(first) + rng.choice(vowels) + rng.choice(ends)).capitalize())
    return sorted(out)


def names_part(cli, folder, videos, names, listed):
    hits = {False: 0, True: 0}
    errors = {False: 0, True: 0}
    total = 0
    for video, (text, name) in zip(videos, NAMES):
        ref = [w for w in tokens(text, False) if w != name.lower()]
        total += len(ref)
        for with_list in (False, True):
            heard = caption(cli, video, *(["--vocabulary", names] if with_list else []))
            hits[with_list] += name in tokens(heard)
            hyp = [w for w in tokens(heard, False) if w != name.lower()]
            errors[with_list] += distance(ref, hyp)
    print(f"names written as listed: {hits[True]}/{len(NAMES)} with the list, {hits[False]}/{len(NAMES)} without")
    print(f"other words' error rate: {errors[True] / total:.3f} with the list, {errors[False] / total:.3f} without")
    false_hits = 0
    for k, text in enumerate(CONTROL):
        heard = tokens(caption(cli, synthesise(folder, f"control{k}", text), "--vocabulary", names))
        false_hits += sum(w in listed for w in heard)
    for name, _, video, _, _ in librivox(folder):
        if name != "joined":
            heard = tokens(caption(cli, video, "--vocabulary", names))
            false_hits += sum(w in listed for w in heard)
    print(f"listed names heard where none was said: {false_hits} (in {len(CONTROL)} sentences and 5 recordings)")


def speed_part(cli, folder, videos, thousand, runs):
    long = joined(folder, videos)
    best = {}
    for label, extra_args in (("no list", []), ("1000 entries", ["--vocabulary", thousand])):
        times = []
        for _ in range(runs):
            start = time.monotonic()
            caption(cli, long, *extra_args)
            times.append(time.monotonic() - start)
        best[label] = min(times)
    seconds = float(subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                    long], capture_output=True, text=True).stdout)
    print(f"speed on {seconds:.0f} s of speech: {best['no list']:.2f} s without a list, "
          f"{best['1000 entries']:.2f} s with 1000 entries ({best['1000 entries'] / best['no list']:.2f}x)")


def numbers_part(cli, folder):
    recognised = written = 0
    misses = []
    for k, (text, said, form) in enumerate(NUMBERS):
        video = synthesise(folder, f"number{k}", text)
        spelled = " ".join(tokens(caption(cli, video, "--spelled-numbers"), False))
        if said.replace(".", "") not in spelled.replace(".", ""):
            continue
        recognised += 1
        heard = caption(cli, video)
        if form in tokens(heard):
            written += 1
        else:
            misses.append(f"{form!r} in {heard!r}")
    print(f"numbers written as expected: {written}/{recognised} of those recognised as said "
          f"({len(NUMBERS)} sentences)")
    for m in misses:
        print("  missed:", m)


def capitals_part(cli, folder, austen):
    recordings = [r for r in librivox(folder) if r[0] != "joined"]
    for with_list in (False, True):
        ref_case, ref_plain, hyp_case, hyp_plain = [], [], [], []
        for (_, _, video, _, _), printed in zip(recordings, PRINTED):
            heard = caption(cli, video, *(["--vocabulary", austen] if with_list else []))
            ref_case += tokens(printed)
            ref_plain += tokens(printed, False)
            hyp_case += tokens(heard)
            hyp_plain += tokens(heard, False)
        print(f"LibriVox {'with' if with_list else 'without'} a list: error rate "
              f"{distance(ref_case, hyp_case) / len(ref_case):.3f} telling case apart, "
              f"{distance(ref_plain, hyp_plain) / len(ref_plain):.3f} not")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default=os.environ.get("BUILD_DIR", "build"))
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--only", choices=["names", "speed", "numbers", "capitals"], help="measure only this")
    args = parser.parse_args()
    root = os.path.dirname(here)
    if not args.no_build:
        subprocess.run(["./scripts/build"], cwd=root, check=True, stdout=subprocess.DEVNULL,
                       env={**os.environ, "BUILD_DIR": args.build, "BUILD_TYPE": "Release"})
    cli = os.path.join(root, args.build, "src", "cli", "orvana-cli")
    folder = os.path.join(root, args.build, "bench-readable")
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        names = os.path.join(tmp, "names.txt")
        listed = {n for _, n in NAMES}
        with open(names, "w") as f:
            f.write("\n".join(n for _, n in NAMES) + "\n")
        thousand = os.path.join(tmp, "thousand.txt")
        extra = [w for w in made_up(1100) if w not in listed][: 1000 - len(NAMES)]
        with open(thousand, "w") as f:
            f.write("\n".join([n for _, n in NAMES] + extra) + "\n")
        austen = os.path.join(tmp, "austen.txt")
        with open(austen, "w") as f:
            f.write("John Dashwood\n")
        videos = [synthesise(folder, f"name{k}", text) for k, (text, _) in enumerate(NAMES)]
        if args.only in (None, "names"):
            names_part(cli, folder, videos, names, listed)
        if args.only in (None, "speed"):
            speed_part(cli, folder, videos, thousand, args.runs)
        if args.only in (None, "numbers"):
            numbers_part(cli, folder)
        if args.only in (None, "capitals"):
            capitals_part(cli, folder, austen)


if __name__ == "__main__":
    main()
