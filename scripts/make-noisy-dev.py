#!/usr/bin/env python3
"""Writes a noisy copy of a CoNLL-U dev set, for measuring robustness to web text
without tuning to any real test set.

Per sentence, with a fixed seed (the same input gives the same output):
* every space between two eojeol is removed with probability --join (the eojeol's
  analyses are joined, as a reader of the run-together text would analyze it);
* with probability --jamo a laughter or crying jamo run (ㅋㅋ, ㅎㅎ, ㅠㅠ, ...) is
  appended to the sentence's last eojeol as its own morpheme, tagged SW;
* every eojeol of three or more syllables has two neighbouring syllables swapped with
  probability --typo (its gold analysis stays, so it counts as a miss unless the
  analyzer recovers the word).

Usage: make-noisy-dev.py IN.conllu OUT.conllu [--seed N] [--join P] [--jamo P] [--typo P]
"""
import argparse
import random

JAMO_RUNS = ["ㅋㅋ", "ㅋㅋㅋ", "ㅎㅎ", "ㅠㅠ", "ㅜㅜ", "ㅋㅋㅋㅋ"]


def is_syllable(ch):
    return "\uac00" <= ch <= "\ud7a3"


def noisy_sentence(comments, rows, rng, args):
    # rows: lists of 10 columns, word lines only (no ranges or empty nodes expected).
    for i, r in enumerate(rows):
        misc = r[9]
        space_after = "SpaceAfter=No" not in misc.split("|")
        if space_after and i + 1 < len(rows) and rng.random() < args.join:
            parts = [] if misc == "_" else misc.split("|")
            parts.append("SpaceAfter=No")
            r[9] = "|".join(parts)
        form = r[1]
        if len(form) >= 3 and all(is_syllable(c) for c in form) and rng.random() < args.typo:
            k = rng.randrange(len(form) - 1)
            r[1] = form[:k] + form[k + 1] + form[k] + form[k + 2:]
    if rows and rng.random() < args.jamo:
        last = rows[-1]
        parts = [] if last[9] == "_" else [p for p in last[9].split("|") if p != "SpaceAfter=No"]
        parts.append("SpaceAfter=No")
        last[9] = "|".join(parts)
        run = rng.choice(JAMO_RUNS)
        rows.append([str(len(rows) + 1), run, run, "SYM", "SW", "_", last[6] if last[6] != "0" else last[0],
                     "punct", "_", "_"])
    text = ""
    for i, r in enumerate(rows):
        text += r[1]
        if i + 1 < len(rows) and "SpaceAfter=No" not in r[9].split("|"):
            text += " "
    out = [c if not c.startswith("# text =") else "# text = " + text for c in comments]
    return out + ["\t".join(r) for r in rows]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("input")
    ap.add_argument("output")
    ap.add_argument("--seed", type=int, default=18)
    ap.add_argument("--join", type=float, default=0.15)
    ap.add_argument("--jamo", type=float, default=0.2)
    ap.add_argument("--typo", type=float, default=0.01)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    blocks, comments, rows = [], [], []
    with open(args.input, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                if comments or rows:
                    blocks.append(noisy_sentence(comments, rows, rng, args))
                comments, rows = [], []
            elif line.startswith("#"):
                comments.append(line)
            else:
                cols = line.split("\t")
                if len(cols) != 10 or "-" in cols[0] or "." in cols[0]:
                    raise SystemExit(f"{args.input}: unsupported line: {line[:60]}")
                rows.append(cols)
    if comments or rows:
        blocks.append(noisy_sentence(comments, rows, rng, args))
    with open(args.output, "w", encoding="utf-8") as f:
        for b in blocks:
            f.write("\n".join(b) + "\n\n")


if __name__ == "__main__":
    main()
