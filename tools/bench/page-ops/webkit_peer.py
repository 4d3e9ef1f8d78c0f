#!/usr/bin/env python3
"""WebKitGTK's side: N evaluate_javascript round trips in the loaded page,
then its find controller over the same page (from search() to found-text).
Prints one JSON line."""
import json
import sys
import time

import gi
gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

page, count = sys.argv[1], int(sys.argv[2])
window = Gtk.Window()
window.set_default_size(1024, 768)
view = WebKit2.WebView()
window.add(view)
window.show_all()
result = {}


def run_scripts():
    state = {"i": 0, "start": time.perf_counter()}

    def done(source, res, _data=None):
        view.evaluate_javascript_finish(res)
        state["i"] += 1
        if state["i"] < count:
            view.evaluate_javascript(f"{state['i']} + 1", -1, None, None, None, done)
        else:
            result["scriptMs"] = (time.perf_counter() - state["start"]) * 1000
            find()

    view.evaluate_javascript("0 + 1", -1, None, None, None, done)


def find():
    controller = view.get_find_controller()
    state = {}

    def found(_controller, matches):
        result["findMs"] = (time.perf_counter() - state["start"]) * 1000
        result["matches"] = matches
        print(json.dumps(result))
        Gtk.main_quit()

    controller.connect("found-text", found)
    options = (WebKit2.FindOptions.CASE_INSENSITIVE |
               WebKit2.FindOptions.WRAP_AROUND)
    state["start"] = time.perf_counter()
    controller.search("needle", options, 1_000_000)


def loaded(_view, event):
    if event == WebKit2.LoadEvent.FINISHED:
        # Warm the script path once before timing.
        view.evaluate_javascript("1 + 1", -1, None, None, None,
                                 lambda s, r, d=None: (view.evaluate_javascript_finish(r),
                                                       GLib.idle_add(run_scripts)))


view.connect("load-changed", loaded)
with open(page) as f:
    view.load_html(f.read(), "file:///page-ops.html")
Gtk.main()
