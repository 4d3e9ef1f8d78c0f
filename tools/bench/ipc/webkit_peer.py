#!/usr/bin/env python3
"""WebKitGTK's side of tools/bench/ipc/run:
    webkit_peer.py WORKLOAD.js INVOKES SENDS
The page runs the same workload as ours against a script message handler:
a round trip posts {rt: i} and this process answers by evaluating
answer(i) in the page; a one-way send posts {s: i}, counted here. Prints
"NAME VALUE" lines as our side does.
"""
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

PAGE = """<!DOCTYPE html><html><head><script>%s
const pending = new Map();
function answer(i) { const r = pending.get(i); pending.delete(i); r(i); }
const host = {
  now: () => performance.now(),
  roundTrip: (i) => new Promise((resolve) => {
    pending.set(i, resolve);
    window.webkit.messageHandlers.bench.postMessage({rt: i});
  }),
  send: (i) => window.webkit.messageHandlers.bench.postMessage({s: i}),
};
runIpcWorkload(host, %d, %d).then(
  (r) => window.webkit.messageHandlers.bench.postMessage({result: r}),
  (e) => window.webkit.messageHandlers.bench.postMessage({error: String(e)}));
</script></head><body></body></html>"""


def main():
    workload_path, invokes, sends = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with open(workload_path, encoding="utf-8") as f:
        workload = f.read()
    manager = WebKit2.UserContentManager()
    manager.register_script_message_handler("bench")
    view = WebKit2.WebView.new_with_user_content_manager(manager)
    window = Gtk.Window()
    window.set_default_size(400, 300)
    window.add(view)
    window.show_all()
    loop = GLib.MainLoop()
    state = {"received": 0, "result": None, "error": None}

    def evaluate(script):
        if hasattr(view, "evaluate_javascript"):
            view.evaluate_javascript(script, -1, None, None, None, None, None)
        else:
            view.run_javascript(script, None, None, None)

    def received(manager, js_result):
        value = json.loads(js_result.get_js_value().to_json(0))
        if "rt" in value:
            if value["rt"] == -1 and state["received"] != sends:
                state["error"] = "only %d sends arrived" % state["received"]
            evaluate("answer(%d)" % value["rt"])
        elif "s" in value:
            state["received"] += 1
        else:
            state["result"] = value.get("result")
            state["error"] = state["error"] or value.get("error")
            loop.quit()

    def timed_out():
        state["error"] = "WebKitGTK did not finish within 300 s"
        loop.quit()
        return False

    manager.connect("script-message-received::bench", received)
    GLib.timeout_add_seconds(300, timed_out)
    view.load_html(PAGE % (workload, invokes, sends), "https://bench.test/")
    loop.run()
    if state["error"]:
        raise SystemExit("webkit peer: " + state["error"])
    for name, value in state["result"].items():
        print("%s %.2f" % (name, value))


if __name__ == "__main__":
    main()
