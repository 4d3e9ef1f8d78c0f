#!/usr/bin/env python3
"""WebKitGTK's side of tools/bench/web-apis/workers/run:
    webkit_peer.py URL RUNS COUNT
"trips MS COUNT" lines for RUNS runs of COUNT round trips after a warming
one, then "rss KB" of its web process once four workers run.
"""
import os
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402


def web_process_rss():
    """The largest RSS among this process's WebKitWebProcess children."""
    best = 0
    me = str(os.getpid())
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/status" % pid) as f:
                status = f.read()
        except OSError:
            continue
        fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
        if fields.get("Name", "").strip().startswith("WebKitWebProces") and \
                fields.get("PPid", "").strip() == me:
            best = max(best, int(fields.get("VmRSS", "0 kB").split()[0]))
    return best


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: webkit_peer.py URL RUNS COUNT")
    url, runs, count = sys.argv[1], max(1, int(sys.argv[2])), max(1, int(sys.argv[3]))
    window = Gtk.Window()
    window.set_default_size(800, 600)
    view = WebKit2.WebView()
    window.add(view)
    window.show_all()
    loop = GLib.MainLoop()

    def loaded(view, event):
        if event == WebKit2.LoadEvent.FINISHED:
            loop.quit()

    def title(view, _):
        if (view.get_title() or "").startswith("done "):
            loop.quit()

    view.connect("load-changed", loaded)
    view.connect("notify::title", title)

    def load():
        view.load_uri(url)
        loop.run()

    def run(code):
        view.evaluate_javascript("report(%s)" % code, -1, None, None, None, None, None)
        loop.run()
        value = view.get_title()[len("done "):]
        view.evaluate_javascript("document.title = ''", -1, None, None, None, None, None)
        return value

    load()
    run("roundTrips(%d)" % count)
    for _ in range(runs):
        print("trips %s %d" % (run("roundTrips(%d)" % count), count), flush=True)
    load()
    run("startIdle(4)")
    end = time.monotonic() + 1
    while time.monotonic() < end:
        Gtk.main_iteration_do(False)
        time.sleep(0.01)
    print("rss %d" % web_process_rss(), flush=True)


if __name__ == "__main__":
    main()
