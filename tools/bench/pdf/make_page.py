#!/usr/bin/env python3
"""Writes the benchmark's document: 20 chapters of text, lists and a table,
each chapter starting a page (break-before: page)."""
import sys

WORDS = ("ledger north quarter revenue forecast margin supplier invoice "
         "freight harbour season balance audit review growth channel").split()


def paragraph(seed, words=50):
    return " ".join(WORDS[(seed * 7 + i * 3) % len(WORDS)] for i in range(words)) + "."


def main():
    out = ["<!DOCTYPE html><html><head><meta charset=utf-8><title>Annual report</title>",
           "<style>body{font:15px/1.45 sans-serif;color:#222;margin:0}"
           "h1{color:#245;font-size:26px;margin:0 0 10px;break-before:page}"
           "h1:first-child{break-before:auto}"
           "table{border-collapse:collapse;margin:10px 0}"
           "td,th{border:1px solid #999;padding:3px 8px}th{background:#dde}"
           ".note{background:#fff3d0;border-left:4px solid #c90;padding:6px 10px;"
           "break-inside:avoid}</style></head><body>"]
    for chapter in range(20):
        out.append(f"<h1>Chapter {chapter + 1}</h1>")
        for p in range(2):
            out.append(f"<p>{paragraph(chapter * 5 + p)}</p>")
        out.append("<ul>" + "".join(f"<li>{paragraph(chapter + i, 9)}</li>" for i in range(5)) + "</ul>")
        out.append("<table><tr><th>Region</th><th>Q1</th><th>Q2</th><th>Q3</th></tr>" +
                   "".join(f"<tr><td>{WORDS[(chapter + r) % len(WORDS)]}</td><td>{r * 13 + chapter}</td>"
                           f"<td>{r * 7 + chapter}</td><td>{r * 5 + 3}</td></tr>" for r in range(6)) +
                   "</table>")
        out.append(f"<div class=note>{paragraph(chapter + 99, 30)}</div>")
    out.append("</body></html>")
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(out))


main()
