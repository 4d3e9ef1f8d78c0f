#!/usr/bin/env python3
"""WebKitGTK's side of tools/bench/offscreen/run:
    webkit_peer.py PAGE.html SECONDS
Loads the animated page in a 1024x768 view and takes snapshots of what it
shows, one after the other, for SECONDS; prints "fps N" (snapshots a
second) and "cpu_ms_per_frame N" (CPU time of this process and WebKit's
processes below it, per snapshot).
"""
import os
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402


def tree_cpu_ms(root):
    ticks = os.sysconf("SC_CLK_TCK")
    parents, times = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split(" ")
        parents[int(entry)] = int(fields[1])
        times[int(entry)] = int(fields[11]) + int(fields[12])
    total = 0
    for pid, t in times.items():
        p = pid
        while p:
            if p == root:
                total += t
                break
            p = parents.get(p, 0)
    return total * 1000 / ticks


def main():
    page, seconds = sys.argv[1], float(sys.argv[2])
    window = Gtk.OffscreenWindow()
    window.set_default_size(1024, 768)
    view = WebKit2.WebView()
    window.add(view)
    window.show_all()
    loop = GLib.MainLoop()
    state = {"count": 0, "t0": None, "cpu0": None, "done": False}

    def snapshot_done(obj, result):
        surface = view.get_snapshot_finish(result)
        if surface is None:
            raise RuntimeError("no snapshot")
        if state["t0"] is not None:
            state["count"] += 1
            if time.monotonic() - state["t0"] >= seconds:
                loop.quit()
                return
        take()

    def take():
        view.get_snapshot(WebKit2.SnapshotRegion.VISIBLE,
                          WebKit2.SnapshotOptions.NONE, None, snapshot_done)

    def start():
        state["t0"] = time.monotonic()
        state["cpu0"] = tree_cpu_ms(os.getpid())
        return False

    def loaded(v, event):
        if event == WebKit2.LoadEvent.FINISHED:
            GLib.timeout_add(700, start)
            take()

    view.connect("load-changed", loaded)
    view.load_uri("file://" + os.path.abspath(page))
    GLib.timeout_add_seconds(60, loop.quit)
    loop.run()
    elapsed = time.monotonic() - state["t0"]
    cpu = tree_cpu_ms(os.getpid()) - state["cpu0"]
    print(f"fps {state['count'] / elapsed:.1f}")
    print(f"cpu_ms_per_frame {cpu / max(state['count'], 1):.3f}")


main()
