#!/usr/bin/env python3
"""Writes the page both engines search: about 1 MB of paragraphs, with the
word "needle" in every 25th one."""
import sys

filler = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do "
          "eiusmod tempor incididunt ut labore et dolore magna aliqua. ")
parts = ["<!doctype html><html><head><title>page-ops</title></head><body>"]
size = 0
i = 0
while size < 1_000_000:
    word = " needle" if i % 25 == 0 else ""
    p = f"<p>{filler}{i}{word}</p>\n"
    parts.append(p)
    size += len(p)
    i += 1
parts.append("</body></html>")
with open(sys.argv[1], "w") as f:
    f.write("".join(parts))
