#!/usr/bin/env python3
"""Prints each benchmark as a ratio against the baseline measured in the same run.

A benchmark named Baseline<X> is the baseline of every benchmark listed after it until the next
baseline; the table shows the measured time per iteration and the ratio to that baseline."""
import json
import sys

def main() -> int:
    report = json.load(sys.stdin)
    baseline = None
    print(f"{'benchmark':<40} {'ns/iter':>10} {'ratio':>8}")
    for row in report.get("benchmarks", []):
        name, time = row["name"], float(row["cpu_time"])
        if name.startswith("Baseline"):
            baseline = time
            print(f"{name:<40} {time:>10.2f} {'1.00':>8}")
        else:
            ratio = f"{time / baseline:.2f}" if baseline else "-"
            print(f"{name:<40} {time:>10.2f} {ratio:>8}")
    return 0

if __name__ == "__main__":
    sys.exit(main())
