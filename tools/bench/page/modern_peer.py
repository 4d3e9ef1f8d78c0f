#!/usr/bin/env python3
"""WebKitGTK's side of the modern-CSS and canvas phases of
tools/bench/page/run, in a window on the display:
    modern_peer.py RUNS CSS_PAGE.html CANVAS.js
Phases as modern_bench prints them: the CSS-heavy page's first contentful
paint from the start of its navigation (its web font a data: URL, so that
both engines take it from memory), the custom-property change to the style
and layout a size query forces, and the canvas workload by the page's
clock.
"""
import json
import sys

from webkit_peer import EMPTY_PAGE, Peer

CHANGE = """(() => { const t0 = performance.now();
  document.documentElement.style.setProperty('--accent', '%s');
  document.body.offsetHeight; return String(performance.now() - t0); })()"""


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    runs = max(1, int(sys.argv[1]))
    with open(sys.argv[2], encoding="utf-8") as f:
        page = f.read()
    with open(sys.argv[3], encoding="utf-8") as f:
        canvas = f.read()

    peer = Peer()
    phases = {}
    # A first round starts the web process and warms its caches.
    for run in range(-1, runs):
        to_pixels = peer.page_to_pixels(page)
        change = float(peer.evaluate(CHANGE % ("#ef4444" if run % 2 else "#10b981")))
        peer.load(EMPTY_PAGE)
        timings = json.loads(peer.evaluate(
            "const performanceNow = () => performance.now();\n" + canvas))
        if run < 0:
            continue
        phases.setdefault("css-page-to-pixels", []).append(to_pixels)
        phases.setdefault("css-var-change", []).append(change)
        for key in ("paths", "text", "images", "readback", "total"):
            phases.setdefault("canvas-" + key, []).append(timings[key])

    for name in sorted(phases):
        for ms in phases[name]:
            print("%s %.3f" % (name, ms))


if __name__ == "__main__":
    main()
