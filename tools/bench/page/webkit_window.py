#!/usr/bin/env python3
"""WebKitGTK's side of the window half of tools/bench/page/run:
    webkit_window.py fps ANIMATION.html    prints "fps N"
    webkit_window.py memory PAGE.html      prints "memory KB": the PSS of
                                           the web process showing the page,
                                           two seconds after it painted
Software rendering only, as ours (no GPU compositing).
"""
import os
import sys
import time

os.environ.setdefault("WEBKIT_DISABLE_COMPOSITING_MODE", "1")

from gi.repository import GLib  # noqa: E402
from webkit_peer import Peer  # noqa: E402


def pss_kb(pid):
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def web_process():
    """The WebKitWebProcess this process started (directly or not)."""
    todo = children(os.getpid())
    while todo:
        pid = todo.pop(0)
        try:
            with open("/proc/%d/comm" % pid) as f:
                if "WebProces" in f.read():
                    return pid
        except OSError:
            continue
        todo.extend(children(pid))
    raise RuntimeError("no web process found")


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("fps", "memory"):
        sys.exit(__doc__)
    with open(sys.argv[2], encoding="utf-8") as f:
        page = f.read()
    peer = Peer()
    peer.load(page)
    peer.snapshot()
    if sys.argv[1] == "fps":
        def got(view, result):
            try:
                value = view.call_async_javascript_function_finish(result)
                peer._done(result=value.to_double())
            except GLib.Error as e:
                peer._done(error="script failed: " + e.message)

        peer.view.call_async_javascript_function(
            "return await countFrames();", -1, None, None, None, None, got)
        print("fps %.1f" % peer._wait())
    else:
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            GLib.timeout_add(50, peer._done)
            peer._wait()
        print("memory %d" % pss_kb(web_process()))


if __name__ == "__main__":
    main()
