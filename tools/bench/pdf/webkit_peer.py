#!/usr/bin/env python3
"""WebKitGTK's side of tools/bench/pdf/run:
    webkit_peer.py PAGE.html OUT.pdf ROUNDS
Loads the page and prints it to a PDF file with WebKit's print operation
(GTK's print-to-file printer, letter paper) ROUNDS times, one after the
other; prints "ms N" for each, from the print call to its "finished".
"""
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402


def main():
    page, out, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    window = Gtk.OffscreenWindow()
    window.set_default_size(816, 1056)
    view = WebKit2.WebView()
    window.add(view)
    window.show_all()
    loop = GLib.MainLoop()
    state = {"left": rounds, "t0": 0}

    setup = Gtk.PageSetup()
    setup.set_paper_size(Gtk.PaperSize.new(Gtk.PAPER_NAME_LETTER))
    for side in ("top", "bottom", "left", "right"):
        getattr(setup, f"set_{side}_margin")(0.4, Gtk.Unit.INCH)

    def print_once():
        settings = Gtk.PrintSettings()
        settings.set_printer("Print to File")
        settings.set(Gtk.PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf")
        settings.set(Gtk.PRINT_SETTINGS_OUTPUT_URI, "file://" + out)
        operation = WebKit2.PrintOperation.new(view)
        operation.set_print_settings(settings)
        operation.set_page_setup(setup)
        operation.connect("finished", finished)
        operation.connect("failed", lambda op, error: (print("failed", error, file=sys.stderr), loop.quit()))
        state["op"] = operation
        state["t0"] = time.monotonic()
        operation.print_()

    def finished(operation):
        print(f"ms {(time.monotonic() - state['t0']) * 1000:.3f}", flush=True)
        state["left"] -= 1
        if state["left"] > 0:
            GLib.idle_add(lambda: (print_once(), False)[1])
        else:
            loop.quit()

    def changed(view, event):
        if event == WebKit2.LoadEvent.FINISHED:
            GLib.idle_add(lambda: (print_once(), False)[1])

    view.connect("load-changed", changed)
    view.load_uri("file://" + page)
    GLib.timeout_add_seconds(120, loop.quit)
    loop.run()


main()
