#!/usr/bin/env python3
"""The generated interface declarations never drift from tools/interfaces.json, and the generator
refuses definitions it cannot trust.

  test_generate_interfaces.py GENERATED_DIR
"""

import copy
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "generate_interfaces.py")
DEFINITION = os.path.join(HERE, "interfaces.json")


def run(*args):
    return subprocess.run([sys.executable, GENERATOR, *args], capture_output=True, text=True)


def refused(doc, folder, expected):
    path = os.path.join(folder, "definition.json")
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(json.dumps(doc, indent=2, sort_keys=True) + "\n")
    result = run("--definition", path, "--output", os.path.join(folder, "out"))
    if result.returncode == 0 or expected not in result.stderr:
        return f"expected a refusal mentioning {expected!r}, got {result.returncode}: {result.stderr.strip()}"
    return None


def interface(doc, id_):
    return next(entry for entry in doc["nonvirtual"] if entry["id"] == id_)


def main():
    generated = sys.argv[1]
    failures = []

    result = run("--check", generated)
    if result.returncode != 0:
        failures.append("the checked-in files drifted from the definition:\n" + result.stderr)

    declared = run("--list-outputs").stdout.split()
    present = sorted(f for f in os.listdir(generated) if not f.startswith("."))
    if sorted(declared) != present:
        failures.append(f"declared outputs {declared} differ from the folder's files {present}")

    with open(DEFINITION, encoding="utf-8") as handle:
        doc = json.load(handle)
    with tempfile.TemporaryDirectory() as folder:
        # A fresh generation into an empty folder is what is checked in.
        out = os.path.join(folder, "fresh")
        if run("--output", out).returncode != 0 or run("--check", out).returncode != 0:
            failures.append("generating into a fresh folder does not pass its own check")
        with open(os.path.join(out, declared[0]), "a", encoding="utf-8") as handle:
            handle.write("// edited by hand\n")
        if run("--check", out).returncode == 0:
            failures.append("a hand edit of a generated file was not noticed")

        bad = copy.deepcopy(doc)
        interface(bad, "net.zarnu.interface.system")["methods"][0]["comment"] = "x"
        failures.append(refused(bad, folder, "unknown keys"))

        bad = copy.deepcopy(doc)
        del interface(bad, "net.zarnu.interface.system")["methods"][1]["stub"]
        failures.append(refused(bad, folder, "needs a stub signature"))

        bad = copy.deepcopy(doc)
        interface(bad, "net.zarnu.interface.lockservices")["methods"].append(
            {"slot": 3, "name": "Unnamed3", "kind": "VOID_ZERO"})
        failures.append(refused(bad, folder, "bad method name"))

        bad = copy.deepcopy(doc)
        interface(bad, "net.zarnu.interface.dll")["methods"][2]["stub"]["pattern"] = "report"
        failures.append(refused(bad, folder, "plain result"))

        bad = copy.deepcopy(doc)
        interface(bad, "net.zarnu.interface.logger")["methods"][0]["slot"] = 13
        failures.append(refused(bad, folder, "slot outside the table"))

        bad = copy.deepcopy(doc)
        bad["virtual"][0]["bases"] = ["net.zarnu.interface.nosuch"]
        failures.append(refused(bad, folder, "unknown base"))

        path = os.path.join(folder, "unsorted.json")
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(json.dumps(doc, indent=4) + "\n")
        result = run("--definition", path, "--output", os.path.join(folder, "out"))
        if result.returncode == 0 or "canonical" not in result.stderr:
            failures.append("a definition out of canonical form was accepted")

    failures = [f for f in failures if f]
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
