#!/usr/bin/env python3
"""WebKitGTK's side of tools/bench/page/run, in a window on the display:
    webkit_peer.py RUNS WORKLOAD.js PAGE.html
Runs the DOM script workload in an empty document's page (its phases
measured by the page's own clock, as ours are), and loads the generated
page, taking WebKit's own record of its first contentful paint, from the
start of the navigation: parse, style, layout and paint in the web process
without the round trips to this one, as ours is timed in-process. Prints
each run's milliseconds of each phase, a "PHASE MS" line each, as dom_bench
does.
"""
import json
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

# The window both engines lay the page out in.
VIEWPORT = (1024, 768)
BASE_URL = "https://bench.test/"
EMPTY_PAGE = "<!DOCTYPE html><html><body></body></html>"


class Peer:
    def __init__(self):
        self.window = Gtk.Window()
        self.window.set_default_size(*VIEWPORT)
        self.view = WebKit2.WebView()
        self.window.add(self.view)
        self.window.show_all()
        self.loop = GLib.MainLoop()
        self.result = None
        self.error = None

    def _wait(self):
        # A peer that never answers ends the benchmark, not hangs it.
        timeout = GLib.timeout_add_seconds(60, self._timed_out)
        self.loop.run()
        GLib.source_remove(timeout)
        if self.error:
            raise RuntimeError(self.error)
        return self.result

    def _timed_out(self):
        self.error = "WebKitGTK did not answer within 60 s"
        self.loop.quit()
        return False

    def _done(self, result=None, error=None):
        self.result, self.error = result, error
        self.loop.quit()

    def load(self, html):
        """Loads `html` and waits for its load to finish."""
        def changed(view, event):
            if event == WebKit2.LoadEvent.FINISHED:
                self._done()

        def failed(view, event, uri, error):
            self._done(error="load failed: " + error.message)
            return True

        ids = [self.view.connect("load-changed", changed),
               self.view.connect("load-failed", failed)]
        self.view.load_html(html, BASE_URL)
        try:
            self._wait()
        finally:
            for i in ids:
                self.view.disconnect(i)

    def snapshot(self):
        """Waits for the visible part of the page to be painted."""
        def got(view, result):
            try:
                view.get_snapshot_finish(result)
                self._done()
            except GLib.Error as e:
                self._done(error="snapshot failed: " + e.message)

        self.view.get_snapshot(WebKit2.SnapshotRegion.VISIBLE,
                               WebKit2.SnapshotOptions.NONE, None, got)
        self._wait()

    def evaluate(self, script):
        def got(view, result):
            try:
                value = view.evaluate_javascript_finish(result)
                self._done(result=value.to_string())
            except GLib.Error as e:
                self._done(error="script failed: " + e.message)

        self.view.evaluate_javascript(script, -1, None, None, None, got)
        return self._wait()

    def page_to_pixels(self, html):
        """The page's first contentful paint, in ms from its navigation."""
        self.load(html)
        self.snapshot()
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            paint = self.evaluate(
                "String(performance.getEntriesByName("
                "'first-contentful-paint')[0]?.startTime ?? '')")
            if paint:
                return float(paint)
            GLib.timeout_add(10, self._done)
            self._wait()
        raise RuntimeError("WebKitGTK reported no first contentful paint")


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: webkit_peer.py RUNS WORKLOAD.js PAGE.html")
    runs = max(1, int(sys.argv[1]))
    with open(sys.argv[2], encoding="utf-8") as f:
        workload = f.read()
    with open(sys.argv[3], encoding="utf-8") as f:
        page = f.read()

    peer = Peer()
    phases = {}

    def add(name, ms):
        phases.setdefault(name, []).append(ms)

    # A first load starts the web process and warms its caches.
    peer.page_to_pixels(page)
    for _ in range(runs):
        add("page-to-pixels", peer.page_to_pixels(page))

        peer.load(EMPTY_PAGE)
        timings = json.loads(peer.evaluate(
            "const performanceNow = () => performance.now();\n" + workload))
        for key in ("create", "query", "text", "events"):
            add("script-" + key, timings[key])
        add("script-total", sum(timings[k] for k in
                                ("create", "query", "text", "events")))

    for name in sorted(phases):
        for ms in phases[name]:
            print("%s %.3f" % (name, ms))


if __name__ == "__main__":
    main()
