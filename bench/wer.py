#!/usr/bin/env python3
"""Word error rate of recognised text against reference transcripts.

Usage: wer.py REFERENCE HYPOTHESIS
Both files hold one utterance per line, in the same order. Reference lines
may carry sphinx markers ("<s>", "</s>", a trailing "(utterance-id)").
Words are compared in lower case without punctuation. Prints the errors
(substitutions + deletions + insertions), the reference word count and the
rate.
"""
import re
import sys


def words(line):
    line = re.sub(r"\([^)]*\)\s*$", "", line)
    line = re.sub(r"</?s>", " ", line).lower()
    return re.sub(r"[^\w' ]+", " ", line).split()


def distance(ref, hyp):
    row = list(range(len(hyp) + 1))
    for i, r in enumerate(ref, 1):
        prev, row[0] = row[0], i
        for j, h in enumerate(hyp, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (r != h))
    return row[-1]


def main():
    refs = [words(l) for l in open(sys.argv[1]) if l.strip()]
    hyps = [words(l) for l in open(sys.argv[2])]
    hyps += [[]] * (len(refs) - len(hyps))
    errors = sum(distance(r, h) for r, h in zip(refs, hyps))
    total = sum(len(r) for r in refs)
    print(f"{errors} {total} {100.0 * errors / total:.1f}")


if __name__ == "__main__":
    main()
