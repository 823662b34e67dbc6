#!/usr/bin/env python3
"""Hostile plug-ins against `morvane-host validate`, as an adversarial tester tries them: each probe
is answered well or not. Prints "validator probes: A of B ..." and exits non-zero when A < B.
Usage: validator_probes.py --host PROGRAM --fixtures FOLDER --plugin MODULE
"""
import argparse
import pathlib
import resource
import subprocess
import sys

# What the validator may keep of a plug-in that floods its output for the whole time limit.
MEMORY_LIMIT_KIB = 256 * 1024
OUTPUT_LIMIT = 64 * 1024


def validate(host, module, *arguments, timeout=600):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    run = subprocess.run([host, "validate", str(module), *arguments], capture_output=True, timeout=timeout)
    # The largest resident size of any child waited for so far: the validator or one of its own.
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    return run.returncode, run.stdout + run.stderr, max(peak, before)


def left_running(module):
    """Processes whose command line names the module: what a check left behind."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and str(module).encode() in (entry / "cmdline").read_bytes():
                state = (entry / "stat").read_text().rsplit(")", 1)[1].split()[0]
                if state != "Z":
                    found.append(entry.name)
        except OSError:
            pass
    return found


def control_characters(output):
    return [c for c in output if c < 0x20 and c not in (0x0A,)]


def probes(options):
    fixtures = pathlib.Path(options.fixtures)

    def forks():
        status, output, _ = validate(options.host, fixtures / "forks_at_start.so", "--timeout", "30")
        if status != 0 or b"did not finish" in output:
            return "status %d: %s" % (status, output[-400:])
        left = left_running(fixtures / "forks_at_start.so")
        return "left running: %s" % left if left else None

    def floods():
        status, output, peak = validate(options.host, fixtures / "floods_forever.so", "--only", "entry.actions",
                                        "--timeout", "10")
        if status != 1 or b"did not finish within 10 s" not in output:
            return "status %d: %s" % (status, output[-400:])
        if len(output) > OUTPUT_LIMIT or peak > MEMORY_LIMIT_KIB:
            return "%d bytes printed, %d KiB resident at the most" % (len(output), peak)
        return None

    def escapes():
        status, output, _ = validate(options.host, fixtures / "floods_at_start.so", "--only", "entry.actions")
        raw = control_characters(output)
        return "status %d, %d raw control characters" % (status, len(raw)) if status != 1 or raw else None

    def keeps_the_rules():
        status, output, _ = validate(options.host, options.plugin)
        return None if status == 0 else "status %d: %s" % (status, output[-400:])

    return [("a plug-in that leaves a process holding the output", forks),
            ("a plug-in that floods its output without a newline", floods),
            ("a plug-in that writes terminal escapes", escapes),
            ("the real plug-in", keeps_the_rules)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--plugin", required=True)
    options = parser.parse_args()
    cases = probes(options)
    held = 0
    for name, probe in cases:
        why = probe()
        if why is None:
            held += 1
        else:
            print("  %s: %s" % (name, why))
    print("validator probes: %d of %d hostile plug-ins answered well (children bounded, grouped, escaped)" %
          (held, len(cases)))
    return 0 if held == len(cases) else 1


if __name__ == "__main__":
    sys.exit(main())
