#!/usr/bin/env python3
"""WebKitGTK's side of tools/bench/hello: the same page in a WebKitGTK
window, with a user script in place of the preload.
    webkit_hello.py launch PAGE.html   prints "painted MS" (wall clock) once
                                       the page has painted, then runs on
    webkit_hello.py windows PAGE.html  opens and closes 20 windows with the
                                       page, prints "windows MS RSS_BEFORE_KB
                                       RSS_AFTER_KB"
"""
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

PRELOAD = ("window.hello = { greet: function (name) {"
           " return 'hello, ' + name; } };")


def rss_kb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def open_window(uri, done):
    """A window with the page; `done(window)` once it has painted."""
    manager = WebKit2.UserContentManager()
    manager.add_script(WebKit2.UserScript(
        PRELOAD, WebKit2.UserContentInjectedFrames.TOP_FRAME,
        WebKit2.UserScriptInjectionTime.START, None, None))
    view = WebKit2.WebView.new_with_user_content_manager(manager)
    window = Gtk.Window()
    window.set_default_size(640, 480)
    window.add(view)
    window.show_all()

    def painted(view, result):
        view.get_snapshot_finish(result)
        done(window)

    def changed(view, event):
        if event == WebKit2.LoadEvent.FINISHED:
            view.get_snapshot(WebKit2.SnapshotRegion.VISIBLE,
                              WebKit2.SnapshotOptions.NONE, None, painted)

    view.connect("load-changed", changed)
    view.load_uri(uri)


def main():
    mode, page = sys.argv[1], sys.argv[2]
    uri = GLib.filename_to_uri(page, None)
    loop = GLib.MainLoop()
    if mode == "launch":
        def shown(window):
            print("painted %d" % int(time.time() * 1000), flush=True)
        open_window(uri, shown)
        loop.run()
        return

    state = {"left": 20, "start": 0.0, "before": 0}

    def next_window(window=None):
        if window is not None:
            window.destroy()
        if state["start"] == 0.0:
            # The first window only warms up.
            GLib.timeout_add(200, start)
            return
        if state["left"] == 0:
            ms = (time.monotonic() - state["start"]) * 1000
            GLib.timeout_add(500, finish, ms)
            return
        state["left"] -= 1
        open_window(uri, next_window)

    def start():
        state["before"] = rss_kb()
        state["start"] = time.monotonic()
        next_window()
        return False

    def finish(ms):
        print("windows %d %d %d" % (ms, state["before"], rss_kb()), flush=True)
        loop.quit()
        return False

    open_window(uri, next_window)
    loop.run()


if __name__ == "__main__":
    main()
