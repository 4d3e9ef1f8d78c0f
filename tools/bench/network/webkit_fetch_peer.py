#!/usr/bin/env python3
"""WebKitGTK's side of tools/bench/network/fetch:
    webkit_fetch_peer.py BASE_URL
From a page of BASE_URL: "big MS" for 100 MiB of bodies read to their
ends by fetch() (four of 25 MiB one after the other, as our side does),
"small MS" for 1,000 small fetches one after the other, then "rss KB" for
WebKit's network process with ten pages of BASE_URL open.
"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

BIG = """
const start = Date.now();
let bytes = 0;
for (let i = 0; i < 4; i++)
  bytes += (await (await fetch('/big/25')).arrayBuffer()).byteLength;
if (bytes !== 100 * 1024 * 1024) throw new Error('short body: ' + bytes);
return Date.now() - start;
"""

SMALL = """
const start = Date.now();
for (let i = 0; i < 1000; i++) {
  const text = await (await fetch('/small?' + i)).text();
  if (text !== 'small body') throw new Error('bad body');
}
return Date.now() - start;
"""


def network_rss_kb():
    """The largest resident set of our WebKitNetworkProcess children."""
    peak = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
            ppid = int(stat[stat.rindex(")") + 2:].split()[1])
            if ppid != os.getpid():
                continue
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                if b"WebKitNetworkProcess" not in f.read():
                    continue
            with open("/proc/%s/status" % entry) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        peak = max(peak, int(line.split()[1]))
        except (OSError, ValueError):
            continue
    return peak


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: webkit_fetch_peer.py BASE_URL")
    base = sys.argv[1]
    loop = GLib.MainLoop()
    state = {}

    def load(view, url):
        def changed(v, event):
            if event == WebKit2.LoadEvent.FINISHED:
                loop.quit()
        handler = view.connect("load-changed", changed)
        view.load_uri(url)
        loop.run()
        view.disconnect(handler)

    def run(view, body):
        def done(v, result):
            try:
                state["value"] = v.call_async_javascript_function_finish(result).to_double()
            except GLib.Error as error:
                state["error"] = error.message
            loop.quit()
        view.call_async_javascript_function(body, -1, None, None, None, None, done)
        loop.run()
        if "error" in state:
            raise RuntimeError(state["error"])
        return state.pop("value")

    window = Gtk.Window()
    window.set_default_size(800, 600)
    view = WebKit2.WebView()
    window.add(view)
    window.show_all()
    load(view, base + "/")
    print("big %.0f" % run(view, BIG), flush=True)
    print("small %.0f" % run(view, SMALL), flush=True)

    # Ten pages open beside each other (one web process each, one network
    # process for all).
    views = []
    for _ in range(10):
        w = Gtk.Window()
        v = WebKit2.WebView()
        w.add(v)
        w.show_all()
        load(v, base + "/")
        views.append((w, v))
    GLib.timeout_add(300, loop.quit)
    loop.run()
    print("rss %d" % network_rss_kb(), flush=True)


if __name__ == "__main__":
    main()
