#!/usr/bin/env python3
"""What a person dragging in the live view waits for, measured on loopback.

post-to-reply: an event's POST, until the long poll that was waiting brings the state in which the
plug-in's thread has taken it (hovers, one at a time, each at a new point).
pointer-to-frame: in headless Chromium, a drag of the selection played as mouse events a frame apart;
from each pointer event to the frame that first shows its effect (or the effect of a later one, which
took its place), as the page times it.

usage: live_view_bench.py PROGRAM   (prints one JSON object)
"""
import http.client
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browser"))

EVENTS = 1000  # hovers of the post-to-reply figure
MOVES = 180    # pointer moves of the drag
FRAME = 1 / 60


def serve(program):
    server = subprocess.Popen([program, "serve", "--port", "0", "--event-rate", "100000"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    for line in server.stdout:
        found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if found:
            return server, int(found.group(1))
    raise RuntimeError("the server did not start")


def stop(server):
    server.send_signal(signal.SIGINT)
    server.communicate(timeout=20)


def figures(samples):
    ordered = sorted(samples)
    return {"median": statistics.median(ordered), "p90": ordered[int(len(ordered) * 0.9)],
            "p99": ordered[int(len(ordered) * 0.99)], "n": len(ordered)}


def post_to_reply(port):
    events, poll = http.client.HTTPConnection("127.0.0.1", port), http.client.HTTPConnection("127.0.0.1", port)
    poll.request("GET", "/api/state")
    answer = json.loads(poll.getresponse().read())
    version, instance = answer["version"], answer["instance"]
    waits = []
    for i in range(EVENTS):
        poll.request("GET", f"/api/state?after={version}&instance={instance}&client=bench")
        began = time.perf_counter()
        body = json.dumps({"type": "hover", "client": "bench", "x": 300 + i % 40, "y": 100 + i % 7})
        events.request("POST", "/api/event", body, {"Content-Type": "application/json"})
        sequence = json.loads(events.getresponse().read())["sequence"]
        while True:
            answer = json.loads(poll.getresponse().read())
            version = answer["version"]
            if answer["state"]["handled"] >= sequence:
                break
            poll.request("GET", f"/api/state?after={version}&instance={instance}&client=bench")
        waits.append((time.perf_counter() - began) * 1000)
    return figures(waits)


def pointer_to_frame(port):
    from live_view_test import find_chromium, find_driver
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    profile = tempfile.mkdtemp(prefix="mhost_bench_chromium_")
    options = webdriver.ChromeOptions()
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--window-size=1200,900", "--user-data-dir=" + profile):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.binary_location = find_chromium()
    browser = webdriver.Chrome(service=Service(find_driver()), options=options)
    try:
        browser.get(f"http://127.0.0.1:{port}/")
        for _ in range(200):
            if browser.execute_script("return !!(window.liveView && liveView.state && liveView.state.objects)"):
                break
            time.sleep(0.05)
        box = browser.execute_script(
            "const r = document.getElementById('view').getBoundingClientRect();"
            "return [r.left, r.top, r.width / liveView.state.view.width];")
        crate = next(o for o in browser.execute_script("return liveView.state.objects") if o["name"] == "Crate")
        start = (box[0] + crate["screen"][0] * box[2], box[1] + crate["screen"][1] * box[2])

        def mouse(kind, x, y, buttons):
            browser.execute_cdp_cmd("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                                                 "buttons": buttons, "clickCount": 1})

        mouse("mouseMoved", *start, 0)
        mouse("mousePressed", *start, 1)
        for i in range(1, MOVES + 1):
            # Out and back along a line, a frame apart, as a hand drags.
            reach = 120 * (1 - abs(1 - 2 * i / MOVES))
            mouse("mouseMoved", start[0] + reach, start[1] + reach / 3, 1)
            time.sleep(FRAME)
        mouse("mouseReleased", *start, 0)
        time.sleep(0.5)
        return figures(browser.execute_script("return liveView.timing.shown"))
    finally:
        browser.quit()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    server, port = serve(sys.argv[1])
    try:
        result = {"post-to-reply": post_to_reply(port)}
        try:
            result["pointer-to-frame"] = pointer_to_frame(port)
        except Exception as error:  # no browser here: the row says so
            result["pointer-to-frame"] = {"error": f"{type(error).__name__}: {error}"}
    finally:
        stop(server)
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
