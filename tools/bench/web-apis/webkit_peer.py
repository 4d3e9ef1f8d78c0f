#!/usr/bin/env python3
"""WebKitGTK's side of tools/bench/web-apis/run:
    webkit_peer.py RUNS WORKLOAD.js
Runs each workload RUNS times in a page of an https origin and prints
"PHASE MS" lines, measured by the page's own clock as ours are.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "page"))
from webkit_peer import Peer  # noqa: E402
from gi.repository import GLib  # noqa: E402


def evaluate_async(peer, expression):
    """The value a promise-returning `expression` settles to (asked for
    until it has; the page's clock times the work itself)."""
    peer.evaluate("window.__settled = undefined; (%s).then("
                  "(v) => { window.__settled = String(v); },"
                  "(e) => { window.__settled = 'error ' + e; }); 0" % expression)
    while True:
        value = peer.evaluate("window.__settled === undefined ? '' : window.__settled")
        if value.startswith("error"):
            raise RuntimeError(value)
        if value:
            return value
        GLib.usleep(5000)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    runs = int(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        workload = f.read()
    peer = Peer()
    peer.load("<!DOCTYPE html><html><body></body></html>")
    peer.evaluate(workload + ";window.benchLocalStorage = benchLocalStorage;"
                  "window.benchIndexedDB = benchIndexedDB; 0")
    for _ in range(runs):
        print("localstorage-pairs %.2f" % float(peer.evaluate("benchLocalStorage()")),
              flush=True)
    for _ in range(runs):
        print("indexeddb-puts-cursor %.2f" % float(evaluate_async(peer, "benchIndexedDB()")),
              flush=True)


if __name__ == "__main__":
    main()
