#!/usr/bin/env python3
"""Writes the CSS-heavy page of tools/bench/page/run:
    css_page.py FONT_FILE OUT.html FONT_URL
about 3,000 elements of cards in a grid and flex rows, with custom
properties, calc(), radii, shadows, gradients and a web font served at
FONT_URL (a data: URL of FONT_FILE when FONT_URL is "data").
"""
import base64
import sys

CSS = """
@font-face { font-family: BenchFont; src: url(@FONT@); }
:root { --accent: #3b82f6; --radius: 8px; --gap: 12px;
  --shadow: 0 1px 3px rgba(0,0,0,.2), 0 4px 12px rgba(0,0,0,.1);
  --font: BenchFont, sans-serif; }
* { box-sizing: border-box; }
body { margin: 0; font-family: var(--font); color: #1f2937;
  background: linear-gradient(#f8fafc, #e2e8f0); }
header { display: flex; justify-content: space-between; align-items: center;
  padding: calc(var(--gap) * 2); color: #fff;
  background: linear-gradient(90deg, var(--accent), #9333ea); }
header nav { display: flex; gap: var(--gap); }
.grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(220px, 1fr));
  gap: var(--gap); padding: var(--gap); }
.card { background: #fff; border-radius: var(--radius); box-shadow: var(--shadow);
  padding: calc(var(--gap) + 4px); display: flex; flex-direction: column; gap: 6px; }
.card h3 { margin: 0; font-size: 1.1rem; color: var(--accent); }
.badge { align-self: flex-start; padding: 2px 8px; border-radius: 999px;
  background: hsl(214 95% 93%); color: var(--accent); font-size: .75rem; }
.card p { margin: 0; font-size: .85rem; line-height: 1.4; }
.bar { height: 6px; border-radius: 3px;
  background: linear-gradient(90deg, var(--accent) var(--p), #e5e7eb var(--p)); }
.row { display: flex; justify-content: space-between; font-size: .8rem; }
.row span:last-child { font-weight: 600; }
button { border: 0; border-radius: 6px; padding: 6px 10px; color: #fff;
  background: var(--accent); box-shadow: 0 1px 2px rgba(0,0,0,.2); }
"""


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    font_file, out, font_url = sys.argv[1:]
    if font_url == "data":
        with open(font_file, "rb") as f:
            kind = "woff2" if font_file.endswith(".woff2") else "truetype"
            font_url = "data:font/%s;base64,%s" % (
                kind, base64.b64encode(f.read()).decode("ascii"))
    cards = []
    for i in range(280):
        cards.append(
            '<div class="card"><h3>Project %d</h3><span class="badge">%s</span>'
            '<p>Build %d of the nightly pipeline finished with %d warnings.</p>'
            '<div class="bar" style="--p: %d%%"></div>'
            '<div class="row"><span>Owner</span><span>team-%d</span></div>'
            '<div class="row"><span>Updated</span><span>%d min ago</span></div>'
            '<button>Open</button></div>'
            % (i, ("active", "paused", "failed")[i % 3], i * 7, i % 13,
               (i * 37) % 100, i % 17, i % 59))
    page = ('<!DOCTYPE html><html><head><title>css bench</title><style>%s</style>'
            '</head><body><header><strong>Dashboard</strong><nav><a>Home</a>'
            '<a>Builds</a><a>Settings</a></nav></header><main class="grid">%s'
            '</main></body></html>') % (CSS.replace("@FONT@", font_url), "\n".join(cards))
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
