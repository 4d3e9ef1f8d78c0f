#!/usr/bin/env python3
# A text of N words (default 100,000) from the system's English word list,
# every 40th misspelled (two letters swapped), the first in the first line.
import random
import sys

out, count = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 100000
words = []
with open("/usr/share/hunspell/en_US.dic", encoding="utf-8") as dic:
    next(dic)
    for line in dic:
        word = line.split("/")[0].strip()
        if word.isalpha() and word.islower() and 3 <= len(word) <= 9:
            words.append(word)
rng = random.Random(7)
text = []
for i in range(count):
    word = rng.choice(words)
    if i % 40 == 1:
        word = word[1] + word[0] + word[2:] + "q"
    text.append(word)
with open(out, "w", encoding="utf-8") as f:
    f.write(" ".join(text) + "\n")
