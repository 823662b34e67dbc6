#!/usr/bin/env python3
"""morvane-host validate as a CI server reads it: the README's check table is the validator's own
(--list), --json parses to the schema the README gives, and --junit reads back as XML with one test
case per check, each result where JUnit puts it."""
import json
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

HOST, PLUGIN, FAILING, README = sys.argv[1:5]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(*arguments):
    return subprocess.run([HOST, "validate", *arguments], capture_output=True, text=True, timeout=300)


# The checks, one line each: the name, spaces, the description.
listing = run("--list")
check(listing.returncode == 0, f"--list answered {listing.returncode}")
checks = [line.split(None, 1) for line in listing.stdout.splitlines()]
check(len(checks) > 1 and all(len(c) == 2 for c in checks), f"--list printed {listing.stdout!r}")

# The README's table between its comment and the first line that is no row.
text = Path(README).read_text(encoding="utf-8").splitlines()
marker = next(i for i, line in enumerate(text) if "validate --list" in line and line.startswith("<!--"))
rows = []
for line in text[marker + 3:]:
    if not line.startswith("| `"):
        break
    name, description = line[3:].rstrip(" |").split("` | ", 1)
    rows.append([name, description])
check(rows == checks, "the README's check table is not validate --list:\n"
      + "\n".join(f"  README {r}\n  --list {c}" for r, c in zip(rows, checks) if r != c)
      + f"\n  ({len(rows)} rows, {len(checks)} checks)")

names = [name for name, _ in checks]
with tempfile.TemporaryDirectory() as folder:
    for plugin, expected in ((PLUGIN, 0), (FAILING, 1)):
        report, junit = Path(folder) / "report.json", Path(folder) / "report.xml"
        done = run(plugin, "--quick", "--seed", "7", "--skip", "sweep.*", "--json", str(report), "--junit", str(junit))
        check(done.returncode == expected, f"{plugin}: answered {done.returncode}, not {expected}\n{done.stdout}{done.stderr}")
        lines = {line[9:].split(None, 1)[0]: line[:8].strip().lower()
                 for line in done.stdout.splitlines() if line[:8].strip() in ("Passed", "Failed", "Crashed", "Skipped", "Warning")}

        data = json.loads(report.read_text(encoding="utf-8"))
        check(set(data) == {"plugin", "seed", "quick", "checks", "summary"}, f"JSON keys {sorted(data)}")
        check(data["plugin"] == plugin and data["seed"] == 7 and data["quick"] is True, "JSON run fields")
        check([c["name"] for c in data["checks"]] == names, "JSON checks not in the table's order")
        for c in data["checks"]:
            check({"name", "result", "detail", "seed", "time"} <= set(c), f"JSON check keys {sorted(c)}")
            check(c["result"] == lines.get(c["name"]), f"JSON {c['name']}: {c['result']}, the line says {lines.get(c['name'])}")
            check(isinstance(c["time"], (int, float)) and c["time"] >= 0, f"JSON time {c['time']!r}")
            check(c["seed"] == 7 and isinstance(c["detail"], str) and c["detail"], f"JSON check {c}")
        counts = {r: sum(1 for c in data["checks"] if c["result"] == r) for r in ("passed", "failed", "crashed", "skipped", "warning")}
        check(data["summary"] == counts, f"JSON summary {data['summary']} for {counts}")
        check(all(c["result"] == "skipped" and c["detail"].startswith("skipped by --skip")
                  for c in data["checks"] if c["name"].startswith("sweep.")), "the sweeps were not skipped")

        suite = ElementTree.parse(junit).getroot().find("testsuite")
        cases = suite.findall("testcase")
        check([c.get("name") for c in cases] == names, "JUnit test cases not the checks")
        check(int(suite.get("tests")) == len(names), "JUnit tests count")
        check(int(suite.get("failures")) == counts["failed"] and int(suite.get("errors")) == counts["crashed"]
              and int(suite.get("skipped")) == counts["skipped"], "JUnit counts")
        for case, result in zip(cases, data["checks"]):
            marks = {child.tag for child in case}
            wanted = {"failed": {"failure"}, "crashed": {"error"}, "skipped": {"skipped"},
                      "warning": {"system-out"}, "passed": set()}[result["result"]]
            check(marks == wanted, f"JUnit {case.get('name')}: {marks} for {result['result']}")
            for child in case:
                if child.tag in ("failure", "error", "skipped"):
                    check(child.get("message") == result["detail"], f"JUnit message of {case.get('name')}")
        if expected == 1:
            check(counts["failed"] >= 1, "the failing plug-in failed no check")

    # A report path that cannot be written is refused before any check runs.
    for option, path, why in (("--json", "/nonexistent/folder/report.json", "No such file or directory"),
                              ("--junit", tempfile.gettempdir(), "it names a directory")):
        unwritable = run(PLUGIN, option, path)
        check(unwritable.returncode == 2 and f"cannot write {path}: {why}" in unwritable.stderr,
              f"an unwritable report answered {unwritable.returncode}: {unwritable.stderr}")
        check("passed" not in unwritable.stdout, f"checks ran before {path} was refused: {unwritable.stdout}")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
