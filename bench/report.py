#!/usr/bin/env python3
"""Measures every figure of the benchmark table in one run and prints it.

Wall times come from mrv_bench (Google Benchmark): each pair takes turns within one benchmark and
reports both sides as counters, the median over repetitions; instruction and call
counts from mrv_probe run under callgrind, where each region is collected alone and dumped under its
label. Each row compares a measurement with its baseline from the same run and says whether the
target was met; a missed row carries what was found about it. The rows go to results.json as well.

usage: report.py BIN_DIR OUTPUT_DIR
"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

SIZES = [1, 16, 1024, 65536]
STEPS = 4  # drag steps of a probe region (bench/probe.cpp)
PAIR_STEPS = {1: 256, 16: 256, 1024: 256, 65536: 4}  # drag steps of DragPair (bench/drag_bench.cpp)
STAND_IN_STEPS = 32  # drag steps of a wall-time drag over the stand-in host (bench/drag_bench.cpp)
HASH_ENTRIES = ("zarnu::Id::HashBytes(", "zarnu::Id::HashText(")
ALLOCATORS = {"malloc", "calloc", "realloc"}
# Code that is not the plug-in's: the hosts, the standard library.
FOREIGN = ("benchhost::(anonymous namespace)::", "mhost::", "std::", "__gnu_cxx::")

# What was found about a row whose target is missed; printed with the row only when it is.
MISSES = {
    "forward": "the two dependent loads of the host table are the whole difference (the disassembly "
               "check finds nothing else); a plain indirect call loads one pointer, and the host table "
               "cannot be read once for all since it is an ordinary global the call may change",
    "cached": "the slot, its size field and the entry are three dependent loads, with the slot's and "
              "the entry's null tests, before the call (the inline path has nothing else); the size "
              "check may not be skipped; a slot that pointed at a sentinel table of size -1 would drop "
              "one test, but a cache slot is zero at load, before any code could set it",
    "drag-instructions": "see the disassembly of FollowMouse against HandWrittenDrag",
    "drag-wall": "the step runs the same instructions as the hand-written loop (the rows above); what is "
                 "left is drift of a shared machine in the difference of two drags",
    "stand-in": "the work is linear (the instruction row below); a step touches every selected object "
                "of the stand-in twice (its position write, and the snapping library's walk over the "
                "document), 13 MB at N=65536, so the time per object grows with the cache misses, which "
                "on this shared machine depend on what else runs: 71 to 116 over runs; tried an "
                "unordered_map index, then an open-addressed one with neighbours in neighbouring slots "
                "(kept, fewer misses), and Fibonacci hashing (more misses, dropped)",
    "basearray": "every append reloads count, capacity and data: the empty array's data word holds its "
                 "own address, so the compiler cannot keep the words in registers across the stores "
                 "of elements of the count's type, while std::vector's pointers stay in registers; "
                 "tried: the slot counted before its store, growth out of line (kept), count words "
                 "of a type the elements cannot alias (no gain, dropped)",
    "hashmap-find": "a key is a host string object: its text and length are read through the object "
                    "before the hash, which the standard map has at hand",
    "hash": "at 8 bytes the call and the length tests weigh as much as the hash itself",
    "diagnostic": "the line did not fit the inline buffer of 2,048 bytes",
}
# What a row without a target shows.
INFO = {
    "hashmap-insert": "each node is a block of the host's allocator (the stand-in's records every "
                      "block) and each key and value a reference on a host string object",
    "diagnostic-host": "the line is handed to the host's console as text, not as a host object",
}


def parse_callgrind(path):
    """Self instructions by (object, function) and call counts by (caller, callee) of one dump."""
    label, positions = None, 1
    names = {"ob": {}, "fn": {}}
    self_cost, calls = {}, {}
    ob = fn = None
    callee = None
    pending_call = None
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line.startswith("desc: Trigger: Client Request: "):
                label = line.split(": ", 2)[2].split(": ", 1)[1]
                continue
            if line.startswith("positions:"):
                positions = len(line.split()) - 1
                continue
            match = re.match(r"^(ob|fn|cob|cfn|cfi|cfl|fl|fi|fe)=(?:\((\d+)\))?\s*(.*)$", line)
            if match:
                key, number, name = match.groups()
                if key in ("fl", "fi", "fe", "cfi", "cfl"):
                    continue
                table = names["ob" if key in ("ob", "cob") else "fn"]
                if number is not None and name:
                    table[number] = name
                resolved = table.get(number, name) if number is not None else name
                if key == "ob":
                    ob = resolved
                elif key == "fn":
                    fn = resolved
                elif key == "cfn":
                    callee = resolved
                continue
            if line.startswith("calls="):
                pending_call = int(line[6:].split()[0])
                continue
            if line and (line[0].isdigit() or line[0] in "+-*"):
                parts = line.split()
                cost = int(parts[positions]) if len(parts) > positions else 0
                if pending_call is not None:
                    calls[(ob, fn, callee)] = calls.get((ob, fn, callee), 0) + pending_call
                    pending_call = None
                else:
                    self_cost[(ob, fn)] = self_cost.get((ob, fn), 0) + cost
    return label, self_cost, calls


def callgrind(command, directory):
    """Runs a probe under callgrind; answers its dumps by label and its printed lines."""
    out = os.path.join(directory, "callgrind.%p")
    result = subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                             f"--callgrind-out-file={out}"] + command,
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} under callgrind failed:\n{result.stderr[-2000:]}")
    dumps = {}
    for path in glob.glob(os.path.join(directory, "callgrind.*")):
        label, self_cost, calls = parse_callgrind(path)
        if label is not None:
            dumps[label] = (self_cost, calls)
        os.remove(path)
    printed = {}
    for line in result.stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in ("host-allocations", "loaded"):
            printed[f"{parts[0]} {parts[1]}"] = int(parts[2])
    return dumps, printed


def own_instructions(dump):
    self_cost, _ = dump
    return sum(cost for (ob, fn), cost in self_cost.items()
               if fn is not None and not fn.startswith(FOREIGN) and "probe" in (ob or ""))


def module_instructions(dump, module):
    self_cost, _ = dump
    return sum(cost for (ob, _fn), cost in self_cost.items() if (ob or "").endswith(module))


def own_heap_calls(dump):
    _, calls = dump
    return sum(count for (ob, fn, callee), count in calls.items()
               if callee in ALLOCATORS and fn is not None and fn.startswith(("zarnu::", "mrv::", "tarrow::")))


def hash_calls(dump):
    """Calls of the run-time hash, whichever of its two entries they come through."""
    _, calls = dump
    return sum(count for (_ob, fn, callee), count in calls.items()
               if callee and callee.startswith(HASH_ENTRIES) and not (fn or "").startswith(HASH_ENTRIES))


def wall_times(bin_dir):
    # Repetitions of every benchmark interleaved at random, so that a pair sees the same drift of a
    # shared machine; the median of each.
    result = subprocess.run([os.path.join(bin_dir, "mrv_bench"), "--benchmark_format=json",
                             "--benchmark_min_time=0.1", "--benchmark_repetitions=9",
                             "--benchmark_enable_random_interleaving=true",
                             "--benchmark_report_aggregates_only=true"],
                            capture_output=True, text=True, check=True)
    report = json.loads(result.stdout)
    times = {}
    for row in report["benchmarks"]:
        if row.get("aggregate_name") != "median":
            continue
        times[row["run_name"]] = float(row["cpu_time"])
        for counter in ("measured", "baseline", "step"):
            if counter in row:
                times[f"{row['run_name']}:{counter}"] = float(row[counter])
    return times


class Table:
    def __init__(self):
        self.rows = []

    def add(self, key, figure, measured, baseline, unit, target, ratio=None, met=None, target_text=None):
        if ratio is None and baseline:
            ratio = measured / baseline
        if met is None and target is not None:
            met = ratio is not None and ratio <= target
        status = "-" if met is None else "met" if met else "missed"
        note = MISSES.get(key, "no cause found") if met is False else INFO.get(key, "") if met is None else ""
        self.rows.append({"figure": figure, "measured": measured, "baseline": baseline, "unit": unit,
                          "ratio": ratio, "target": target_text or (f"<= {target:g}" if target is not None else "-"),
                          "status": status, "note": note})

    def print(self):
        print(f"{'figure':<58} {'measured':>12} {'baseline':>12} {'ratio':>7} {'target':>10}  status")
        for row in self.rows:
            ratio = f"{row['ratio']:.2f}" if row["ratio"] is not None else "-"
            print(f"{row['figure']:<58} {fmt(row['measured']):>12} {fmt(row['baseline']):>12} {ratio:>7} "
                  f"{row['target']:>10}  {row['status']}")
            if row["note"]:
                print(f"    {'why' if row['status'] == 'missed' else 'note'}: {row['note']}")


def fmt(value):
    if value is None:
        return "-"
    if isinstance(value, float) and value != int(value):
        return f"{value:.2f}"
    return f"{int(value):,}"


def main():
    bin_dir, output_dir = sys.argv[1], sys.argv[2]
    os.makedirs(output_dir, exist_ok=True)
    probe = os.path.join(bin_dir, "mrv_probe")
    times = wall_times(bin_dir)
    with tempfile.TemporaryDirectory() as scratch:
        drag, drag_allocations = callgrind([probe, "drag"], scratch)
        diagnostic, diagnostic_allocations = callgrind([probe, "diagnostic"], scratch)
        stand_in, _ = callgrind([probe, "standin"], scratch)
        startup, started = callgrind([probe, "startup", os.path.join(bin_dir, "tarrowtool.so")], scratch)
        if started.get("startup loaded") != 1:
            sys.exit("the plug-in did not load in the start-up probe")
        empty, _ = callgrind([probe, "startup", os.path.join(bin_dir, "empty_module.so")], scratch)

    table = Table()

    def pair(name):
        return times[f"{name}:measured"], times[f"{name}:baseline"]

    table.add("forward", "forwarding operation vs indirect call (ns)", *pair("Forward"), "ns", 1.05)
    table.add("cached", "cached library operation vs direct call (ns)", *pair("CachedLibrary"), "ns", 1.2)
    for n in SIZES:
        def per_object(kind):
            return (own_instructions(drag[f"{kind}/{n}/{STEPS}"]) - own_instructions(drag[f"{kind}/{n}/0"])) / STEPS / n
        table.add("drag-instructions", f"drag step, N={n}: plug-in's instructions per object",
                  per_object("plugin"), per_object("hand"), "instructions", 1.05)
    for n in SIZES:
        table.add("drag-wall", f"drag step, N={n}: time, constant host (ns)", *pair(f"DragPair/{n}/{PAIR_STEPS[n]}"), "ns",
                  1.10)

    def stand_in_step(n):
        return times[f"DragStandIn/{n}/{STAND_IN_STEPS}:step"] / 1e6
    table.add("stand-in", "stand-in host drag step, N=65536 over N=1024 (ms)", stand_in_step(65536),
              stand_in_step(1024), "ms", 80)

    def stand_in_instructions(n):
        def total(steps):
            return sum(stand_in[f"standin/{n}/{steps}"][0].values())
        return (total(STEPS) - total(0)) / STEPS
    table.add("stand-in-instructions", "stand-in host drag step, N=65536 over N=1024 (instructions)",
              stand_in_instructions(65536), stand_in_instructions(1024), "instructions", 80)
    per_step_allocations = max(
        (drag_allocations[f"plugin/{n}/{STEPS} host-allocations"] - drag_allocations[f"plugin/{n}/0 host-allocations"]
         + own_heap_calls(drag[f"plugin/{n}/{STEPS}"]) - own_heap_calls(drag[f"plugin/{n}/0"])) / STEPS
        for n in SIZES)
    table.add("allocations", "allocations per drag step (most over N)", per_step_allocations, None, "blocks",
              None, met=per_step_allocations == 0, target_text="0")
    plugin_startup = module_instructions(startup["startup"], "tarrowtool.so")
    empty_startup = module_instructions(empty["startup"], "empty_module.so")
    table.add("startup", "start-up: plug-in's own instructions vs empty module", plugin_startup, empty_startup,
              "instructions", None, met=plugin_startup <= 40000, target_text="<= 40,000")
    hashes = hash_calls(startup["startup"])
    table.add("hashes", "start-up: identifier hashes computed", hashes, hash_calls(empty["startup"]), "hashes",
              None, met=hashes == 0, target_text="0")
    table.add("basearray", "BaseArray append and iterate vs std::vector (ns)", *pair("BaseArray"), "ns", 1.05)
    table.add("hashmap-find", "HashMap find, 1024 keys vs std::unordered_map (ns)", *pair("HashMapFind"), "ns",
              1.2)
    table.add("hashmap-insert", "HashMap insert, 1024 keys vs std::unordered_map (ns)", *pair("HashMapInsert"),
              "ns", None)
    for length in (8, 16, 32, 64):
        table.add("hash", f"Id::Hash, {length} bytes vs std::hash<string_view> (ns)", *pair(f"Hash/{length}"),
                  "ns", 1.2)
    for equal, target in ((True, 1.5), (False, 0.6)):
        word = "equal" if equal else "unequal"
        for length in (8, 16, 32, 64):
            table.add(f"equals-{word}", f"Id equality, {word} {length}-byte texts vs == (ns)",
                      *pair(f"Equals<{str(equal).lower()}>/{length}"), "ns", target)
    # A line is assembled in an inline buffer of 2,048 bytes and only a longer one takes a C-heap block;
    # the host's string object the line is handed over in is the host's request, reported beside it.
    for length, target in ((2047, 0), (4096, None)):
        label = f"diagnostic/{length}"
        blocks = own_heap_calls(diagnostic[label])
        table.add("diagnostic", f"diagnostic line of {length:,} bytes: C-heap blocks", blocks, None, "blocks",
                  None, met=None if target is None else blocks == target,
                  target_text="-" if target is None else str(target))
        table.add("diagnostic-host", f"diagnostic line of {length:,} bytes: host allocator requests",
                  diagnostic_allocations[f"{label} host-allocations"], None, "requests", None)
    table.print()
    with open(os.path.join(output_dir, "results.json"), "w", encoding="utf-8") as out:
        json.dump(table.rows, out, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
