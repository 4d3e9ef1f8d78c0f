#!/usr/bin/env python3
"""WebKitGTK's side of tools/bench/network/run:
    webkit_peer.py URL RUNS
Loads the page until WebKit reports its load finished (the document and
every subresource), a "load MS" line per run after a first, warming one.
"""
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: webkit_peer.py URL RUNS")
    url, runs = sys.argv[1], max(1, int(sys.argv[2]))
    window = Gtk.Window()
    window.set_default_size(1024, 768)
    view = WebKit2.WebView()
    window.add(view)
    window.show_all()
    loop = GLib.MainLoop()
    state = {"error": None}

    def changed(view, event):
        if event == WebKit2.LoadEvent.FINISHED:
            loop.quit()

    def failed(view, event, uri, error):
        state["error"] = error.message
        loop.quit()
        return True

    def timed_out():
        state["error"] = "no answer within 60 s"
        loop.quit()
        return False

    view.connect("load-changed", changed)
    view.connect("load-failed", failed)

    def load(target):
        timeout = GLib.timeout_add_seconds(60, timed_out)
        start = time.monotonic()
        view.load_uri(target)
        loop.run()
        GLib.source_remove(timeout)
        if state["error"]:
            raise RuntimeError(state["error"])
        return (time.monotonic() - start) * 1000

    load(url)
    for i in range(runs):
        print("load %.3f" % load("%s?run=%d" % (url, i)), flush=True)


if __name__ == "__main__":
    main()
