#!/usr/bin/env python3
"""Plays a short scripted session against `morvane-host serve`: the page, the state, a hover, a drag
with Escape, a drag released, an undo, then Ctrl-C. The command to start the server follows "--" (for
make reliability, morvane-host under valgrind); it is given --port 0 and its printed address is used.
Exits with the server's own status, or 1 when the session could not be played.
Usage: serve_session.py -- COMMAND...
"""
import json
import re
import signal
import subprocess
import sys
import urllib.error
import urllib.request

STARTUP_SECONDS = 120


def request(base, path, event=None):
    data = None if event is None else json.dumps(event).encode()
    headers = {} if event is None else {"Content-Type": "application/json"}
    try:
        with urllib.request.urlopen(urllib.request.Request(base + path, data=data, headers=headers),
                                    timeout=STARTUP_SECONDS) as answer:
            return answer.status, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()


def main():
    if "--" not in sys.argv:
        print(__doc__, file=sys.stderr)
        return 1
    command = sys.argv[sys.argv.index("--") + 1:] + ["--port", "0"]
    server = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    try:
        base = None
        for line in server.stdout:
            found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
            if found:
                base = found.group(0).rstrip("/")
                break
        if base is None:
            print("serve session: the server printed no address", file=sys.stderr)
            return 1
        answers = [request(base, "/")[0], request(base, "/api/state")[0],
                   request(base, "/api/event", {"type": "hover", "x": 320, "y": 240})[0]]
        for release in (False, True):
            status, body = request(base, "/api/event", {"type": "press", "x": 200, "y": 200, "button": 0})
            answers.append(status)
            drag = json.loads(body or b"{}").get("drag")
            if drag is None:
                continue
            answers.append(request(base, "/api/event", {"type": "move", "x": 260, "y": 230, "drag": drag})[0])
            last = {"type": "release", "x": 300, "y": 250} if release else {"type": "escape"}
            answers.append(request(base, "/api/event", dict(last, drag=drag))[0])
        answers.append(request(base, "/api/event", {"type": "undo"})[0])
        answers.append(request(base, "/api/state?after=0")[0])
        refused = [status for status in answers if status >= 500 or status == 0]
        if refused:
            print("serve session: answers %s" % answers, file=sys.stderr)
        server.send_signal(signal.SIGINT)
        for _ in server.stdout:
            pass
        status = server.wait(timeout=STARTUP_SECONDS)
        return status if not refused else 1
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()


if __name__ == "__main__":
    sys.exit(main())
