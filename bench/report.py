#!/usr/bin/env python3
"""Measures every figure of the benchmark table in one run and prints it.

Wall times come from mrv_bench (Google Benchmark): each pair takes turns within one benchmark (turns.h)
and reports every side as a counter per repetition; a row shows the median over the repetitions and the
spread of the per-repetition ratio. Instruction and call counts come from mrv_probe run under callgrind,
where each region is collected alone and dumped under its label. Each row compares a measurement with its
baseline from the same run and says whether the target was met; every explanation printed with a row is
computed from this run's figures, never written in advance. The rows also go to results.json.

Statuses: "met" / "missed" judge a target; "info" is a wall-time row whose code an instruction row
judges (time on a shared machine drifts, instructions do not); "ref" is a reference row, shown beside
the target's baseline and never targeted; "-" has no target.

How to add a row
  1. Measure it. A wall-time pair is a benchmark in bench/*.cpp that calls benchhost::TakeTurns; its
     counters ("measured", "baseline", and any reference named there) are read per repetition into
     run.pair(NAME). An instruction count is a Region of bench/probe.cpp, read as run.dump(LABEL) after
     the probe's mode is listed in PROBES below.
  2. Write a section: a function taking (run, table), decorated with @section, that adds its rows with
     table.instructions / table.wall / table.reference / table.count / table.info. Sections print in the
     order they are defined.
  3. Give a targeted row what its explanation needs: an instruction row its regions (the difference by
     function is then printed when it misses), a wall row the key of the instruction row that judges
     its code (judge=), or the instruction regions that explain it (explain=). Write no fixed reason:
     a note passed with note= is for what the run cannot show, such as what a row measures.

usage: report.py BIN_DIR OUTPUT_DIR
"""
import glob
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

SIZES = [1, 16, 1024, 65536]
STEPS = 4  # drag steps of a probe region (bench/probe.cpp)
PAIR_STEPS = {1: 256, 16: 256, 1024: 256, 65536: 4}  # drag steps of DragPair (bench/drag_bench.cpp)
STAND_IN_STEPS = 32  # drag steps of a wall-time drag over the stand-in host (bench/drag_bench.cpp)
TRACE_N = 1024  # objects of the trace rows' drags (bench/probe.cpp)
HASH_ENTRIES = ("zarnu::Id::HashBytes(", "zarnu::Id::HashText(")
ALLOCATORS = {"malloc", "calloc", "realloc"}
# Code that is not the plug-in's: the hosts, the standard library.
FOREIGN = ("benchhost::(anonymous namespace)::", "mhost::", "std::", "__gnu_cxx::")
REPETITIONS = 9
# The probe's modes run under callgrind; a mode's arguments may name files of the bin directory.
PROBES = [["drag"], ["diagnostic"], ["standin"], ["trace"], ["shapes"], ["containers"], ["startup", "{bin}/tarrowtool.so"],
          ["startup", "{bin}/empty_module.so"]]
SHAPE_CALLS = 1000  # calls of a shapes region (bench/probe.cpp)
# The suite's disassembly check of the host operations' shapes, run on the probe program itself.
CHECK_SHAPES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "module", "check_shapes.sh")
# Functions named in a difference by function: the largest, up to this many.
TOP_FUNCTIONS = 4
FIGURE_WIDTH = 72


# Measurements.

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


class Dump:
    """One callgrind region: self instructions by (object, function), calls by (object, caller, callee)."""

    def __init__(self, self_cost, calls):
        self.self_cost = self_cost
        self.calls = calls

    def total(self):
        return sum(self.self_cost.values())

    def own_instructions(self):
        """The plug-in's and the bench's own code, not the hosts' or the standard library's."""
        return sum(cost for (ob, fn), cost in self.self_cost.items()
                   if fn is not None and not fn.startswith(FOREIGN) and "probe" in (ob or ""))

    def module_instructions(self, module):
        return sum(cost for (ob, _fn), cost in self.self_cost.items() if (ob or "").endswith(module))

    def own_heap_calls(self):
        return sum(count for (ob, fn, callee), count in self.calls.items()
                   if callee in ALLOCATORS and fn is not None and fn.startswith(("zarnu::", "mrv::", "tarrow::")))

    def hash_calls(self):
        """Calls of the run-time hash, whichever of its two entries they come through."""
        return sum(count for (_ob, fn, callee), count in self.calls.items()
                   if callee and callee.startswith(HASH_ENTRIES) and not (fn or "").startswith(HASH_ENTRIES))

    def by_function(self):
        costs = {}
        for (_ob, fn), cost in self.self_cost.items():
            costs[short_name(fn)] = costs.get(short_name(fn), 0) + cost
        return costs


def short_name(function):
    """A function's name for a printed line: without its parameters, template arguments and anonymous
    namespaces."""
    name = (function or "?").replace("(anonymous namespace)::", "")
    if "operator" in name:
        return name.split("(")[0]
    out, depth = [], 0
    for c in name:
        if c == "(" and depth == 0:
            break
        if c == "<":
            if depth == 0:
                out.append("<>")
            depth += 1
        elif c == ">":
            depth -= 1
        elif depth == 0:
            out.append(c)
    return "".join(out)


class Pair:
    """A wall-time benchmark's counters over its repetitions."""

    def __init__(self, name, repetitions):
        self.name = name
        self.repetitions = repetitions  # one dict of counters per repetition

    def median(self, counter):
        return statistics.median(r[counter] for r in self.repetitions)

    def ratios(self, counter="measured", baseline="baseline"):
        return [r[counter] / r[baseline] for r in self.repetitions if r[baseline]]


class Run:
    """Every figure of one run: the wall-time pairs, the callgrind regions, the probe's printed counts."""

    def __init__(self, bin_dir, scratch):
        self.bin_dir = bin_dir
        self.pairs = wall_times(bin_dir)
        self.dumps, self.printed = {}, {}
        for mode in PROBES:
            arguments = [a.format(bin=bin_dir) for a in mode]
            dumps, printed = callgrind([os.path.join(bin_dir, "mrv_probe")] + arguments, scratch)
            # Regions of the same label from two modes (start-up of two modules) keep the module's name.
            suffix = "" if len(arguments) == 1 else ":" + os.path.basename(arguments[1])
            self.dumps.update({label + suffix: dump for label, dump in dumps.items()})
            self.printed.update({label + suffix: value for label, value in printed.items()})

        self.shapes, self.shape_faults = disassembly_shapes(os.path.join(bin_dir, "mrv_probe"))

    def pair(self, name):
        return self.pairs[name]

    def dump(self, label):
        return self.dumps[label]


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
            dumps[label] = Dump(self_cost, calls)
        os.remove(path)
    printed = {}
    for line in result.stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and re.fullmatch(r"-?\d+", parts[2]):
            printed[f"{parts[0]} {parts[1]}"] = int(parts[2])
    return dumps, printed


def disassembly_shapes(program):
    """The disassembly check's count and mnemonics of each shape's path, and what it found beyond the
    prescribed steps (empty when nothing)."""
    result = subprocess.run([CHECK_SHAPES, program], capture_output=True, text=True, check=False)
    shapes, faults = {}, []
    for line in result.stdout.splitlines():
        match = re.fullmatch(r"shape (\w+) (\d+): (.*)", line)
        if match:
            shapes[match.group(1)] = (int(match.group(2)), match.group(3))
        else:
            faults.append(line)
    if result.returncode != 0 and not faults:
        faults.append(result.stderr.strip() or f"the check answered {result.returncode}")
    return shapes, faults


def wall_times(bin_dir):
    # Repetitions of every benchmark interleaved at random, so that a pair sees the same drift of a
    # shared machine; each repetition's counters are kept, for the median and the spread.
    result = subprocess.run([os.path.join(bin_dir, "mrv_bench"), "--benchmark_format=json",
                             "--benchmark_min_time=0.1", f"--benchmark_repetitions={REPETITIONS}",
                             "--benchmark_enable_random_interleaving=true"],
                            capture_output=True, text=True, check=True)
    report = json.loads(result.stdout)
    repetitions = {}
    for row in report["benchmarks"]:
        if row.get("run_type") != "iteration":
            continue
        counters = {k: float(v) for k, v in row.items()
                    if isinstance(v, (int, float)) and k not in ("family_index", "per_family_instance_index",
                                                                 "repetitions", "repetition_index", "threads",
                                                                 "iterations", "real_time")}
        repetitions.setdefault(row["run_name"], []).append(counters)
    return {name: Pair(name, rows) for name, rows in repetitions.items()}


# The table.

class Table:
    def __init__(self):
        self.rows = []
        self.by_key = {}

    def _add(self, key, figure, measured, baseline, unit, ratio, target_text, status, note, spread=None):
        row = {"key": key, "figure": figure, "measured": measured, "baseline": baseline, "unit": unit,
               "ratio": ratio, "spread": spread, "target": target_text, "status": status, "note": note}
        self.rows.append(row)
        self.by_key[key] = row
        return row

    def instructions(self, key, figure, measured, baseline, target=None, unit="instructions", per=1,
                     regions=None, prescribed=None, limit=None, note=""):
        """An instruction count judged by its ratio to the baseline (target), by itself (limit), or, for a
        host operation's shape, by the instructions beyond the baseline against the prescribed steps.
        regions = (measured dumps, baseline dumps) whose difference by function explains a miss,
        divided by per (the items the count is per)."""
        if limit is not None:
            ratio = measured / baseline if baseline else None
            met = measured <= limit
            target_text = f"<= {limit:g}"
            found = f"{measured - limit:+,.2f} {unit} over the limit"
        elif prescribed is not None:
            extra = measured - baseline
            met = extra <= prescribed
            ratio = measured / baseline if baseline else None
            target_text = f"+{prescribed:g}"
            found = (f"{extra:+.2f} {unit} beyond the baseline, {prescribed:g} prescribed by the shape's "
                     f"disassembly")
        else:
            ratio = measured / baseline if baseline else None
            met = ratio is not None and ratio <= target
            target_text = f"<= {target:g}"
            found = f"{measured - baseline:+.2f} {unit} against the baseline" if baseline is not None else ""
        why = ""
        if not met:
            why = found
            if regions is not None:
                why += "; by function: " + difference_by_function(regions[0], regions[1], per)
        elif prescribed is not None:
            why = found
        return self._add(key, figure, measured, baseline, unit, ratio, target_text,
                         "met" if met else "missed", join(note, why))

    def wall(self, key, figure, pair, target, unit="ns", judge=None, explain=None, note=""):
        """A wall-time pair: its median, the spread of its ratio over the repetitions. With judge (the
        key of an instruction row on the same code) it is informative; without a target it shows only.
        explain = (measured dumps, baseline dumps, per, where) gives the instructions of the same work per
        item, counted where says (printed with a miss, and always with a row without a target)."""
        ratios = pair.ratios()
        ratio = statistics.median(ratios)
        spread = (min(ratios), max(ratios))
        measured, baseline = pair.median("measured"), pair.median("baseline")
        target_text = f"<= {target:g}" if target is not None else "-"
        if judge is not None:
            judged = self.by_key[judge]
            return self._add(key, figure, measured, baseline, unit, ratio, target_text, "info",
                             join(note, f"informative: judged by \"{judged['figure']}\" ({judged['status']}); "
                                        f"{above(ratios, target)}"), spread)
        met = ratio <= target if target is not None else None
        instructions = ""
        if explain is not None and met is not True:
            measured_dumps, baseline_dumps, per, where = explain
            mine = sum(d.total() for d in measured_dumps) / per
            theirs = sum(d.total() for d in baseline_dumps) / per
            instructions = (f"in instructions{where} {mine:,.1f} against {theirs:,.1f} ({mine / theirs:.2f}), "
                            f"by function: " + difference_by_function(measured_dumps, baseline_dumps, per))
        if met is None:
            return self._add(key, figure, measured, baseline, unit, ratio, target_text, "-", join(note, instructions),
                             spread)
        why = join(above(ratios, target), instructions) if not met else ""
        return self._add(key, figure, measured, baseline, unit, ratio, target_text, "met" if met else "missed",
                         join(note, why), spread)

    def reference(self, key, figure, pair, reference, unit="ns", note=""):
        """The measured side against a reference implementation that is shown, not targeted."""
        ratios = pair.ratios("measured", reference)
        return self._add(key, figure, pair.median("measured"), pair.median(reference), unit,
                         statistics.median(ratios), "-", "ref", note, (min(ratios), max(ratios)))

    def count(self, key, figure, value, target, unit, baseline=None, note=""):
        """A count that must not exceed target."""
        met = value <= target
        return self._add(key, figure, value, baseline, unit, None, f"{target:,}" if target else "0",
                         "met" if met else "missed", note if met else join(note, f"{value - target:,} over"))

    def unmeasured(self, key, figure, unit, target_text, reason):
        """A targeted figure the run could not measure: a miss, with the reason."""
        return self._add(key, figure, None, None, unit, None, target_text, "missed", "not measured: " + reason)

    def info(self, key, figure, measured, baseline, unit, note=""):
        ratio = measured / baseline if baseline else None
        return self._add(key, figure, measured, baseline, unit, ratio, "-", "-", note)

    def print(self):
        print(f"{'figure':<{FIGURE_WIDTH}} {'measured':>12} {'baseline':>12} {'ratio':>7} {'spread':>11} {'target':>10}  status")
        for row in self.rows:
            ratio = f"{row['ratio']:.2f}" if row["ratio"] is not None else "-"
            spread = f"{row['spread'][0]:.2f}-{row['spread'][1]:.2f}" if row["spread"] else "-"
            print(f"{row['figure']:<{FIGURE_WIDTH}} {fmt(row['measured']):>12} {fmt(row['baseline']):>12} {ratio:>7} "
                  f"{spread:>11} {row['target']:>10}  {row['status']}")
            if row["note"]:
                print(f"    {'why' if row['status'] == 'missed' else 'note'}: {row['note']}")


def join(*parts):
    return "; ".join(p for p in parts if p)


def above(ratios, target):
    if target is None:
        return f"ratio {min(ratios):.2f} to {max(ratios):.2f} over {len(ratios)} repetitions"
    over = sum(1 for r in ratios if r > target)
    return (f"{over} of {len(ratios)} repetitions above {target:g}, the ratio {min(ratios):.2f} to "
            f"{max(ratios):.2f}")


def difference_by_function(measured, baseline, per):
    """The functions whose self instructions differ most between two sets of regions, per item."""
    costs = {}
    for sign, dumps in ((1, measured), (-1, baseline)):
        for dump in dumps:
            for name, cost in dump.by_function().items():
                costs[name] = costs.get(name, 0) + sign * cost
    largest = sorted(costs.items(), key=lambda item: -abs(item[1]))[:TOP_FUNCTIONS]
    return ", ".join(f"{name} {cost / per:+,.1f}" for name, cost in largest if cost)


def fmt(value):
    if value is None:
        return "-"
    if isinstance(value, float) and value != int(value):
        return f"{value:,.0f}" if abs(value) >= 1000 else f"{value:.2f}"
    return f"{int(value):,}"


# The sections, in the order they print.

SECTIONS = []


def section(function):
    SECTIONS.append(function)
    return function


@section
def host_operations(run, table):
    # Each shape's instructions per call beyond the same call through a plain pointer, against the steps
    # of its path that the disassembly check counts; the wall-time pairs beside them are informative.
    for key, shape, direct, figure in (
            ("forward-instructions", "ProbeForward", "ProbeDirectForward",
             "forwarding operation vs indirect call (instructions)"),
            ("cached-instructions", "ProbeCached", "ProbeDirectCached",
             "cached library operation vs direct call (instructions)")):
        measured, baseline = run.dump(f"shape/{shape}"), run.dump(f"shape/{direct}")
        (steps, mnemonics), (direct_steps, direct_mnemonics) = run.shapes[shape], run.shapes[direct]
        table.instructions(key, figure, measured.total() / SHAPE_CALLS, baseline.total() / SHAPE_CALLS,
                           prescribed=steps - direct_steps if not run.shape_faults else 0, per=SHAPE_CALLS,
                           regions=([measured], [baseline]),
                           note=join(f"path {mnemonics} against {direct_mnemonics}",
                                     "the disassembly check found: " + " / ".join(run.shape_faults)
                                     if run.shape_faults else ""))
    table.wall("forward", "forwarding operation vs indirect call (ns)", run.pair("Forward"), 1.05,
               judge="forward-instructions")
    table.wall("cached", "cached library operation vs direct call (ns)", run.pair("CachedLibrary"), 1.2,
               judge="cached-instructions")


@section
def drag(run, table):
    for n in SIZES:
        def regions(kind):
            return [run.dump(f"{kind}/{n}/{STEPS}")], [run.dump(f"{kind}/{n}/0")]

        def per_object(kind):
            with_steps, without = regions(kind)
            return (with_steps[0].own_instructions() - without[0].own_instructions()) / STEPS / n

        plugin, hand = regions("plugin"), regions("hand")
        table.instructions(f"drag-instructions/{n}", f"drag step, N={n}: plug-in's instructions per object",
                           per_object("plugin"), per_object("hand"), 1.05, per=STEPS * n,
                           regions=(plugin[0] + hand[1], hand[0] + plugin[1]))
    for n in SIZES:
        table.wall(f"drag-wall/{n}", f"drag step, N={n}: time, constant host (ns)",
                   run.pair(f"DragPair/{n}/{PAIR_STEPS[n]}"), 1.10, judge=f"drag-instructions/{n}")


@section
def stand_in(run, table):
    def region(n, steps):
        return run.dump(f"standin/{n}/{steps}")

    def step(n):
        return (region(n, STEPS).total() - region(n, 0).total()) / STEPS

    n = 65536
    table.instructions("stand-in-object", f"stand-in host drag step, N={n}: instructions per object", step(n) / n,
                       None, limit=100, per=STEPS * n, regions=([region(n, STEPS)], [region(n, 0)]))
    table.instructions("stand-in-instructions", "stand-in host drag step, N=65536 over N=1024 (instructions)",
                       step(65536), step(1024), 80)
    big, small = run.pair(f"DragStandIn/65536/{STAND_IN_STEPS}"), run.pair(f"DragStandIn/1024/{STAND_IN_STEPS}")
    growth = Pair("stand-in growth", [{"measured": b["step"] / 1e6, "baseline": s["step"] / 1e6}
                                      for b, s in zip(big.repetitions, small.repetitions)])
    table.wall("stand-in", "stand-in host drag step, N=65536 over N=1024 (ms)", growth, 80, unit="ms",
               judge="stand-in-instructions")


@section
def trace(run, table):
    def region(kind, steps):
        return run.dump(f"trace/{kind}/{TRACE_N}/{steps}")

    def step(kind):
        return (region(kind, STEPS).total() - region(kind, 0).total()) / STEPS

    plain = ([region("plain", STEPS)], [region("plain", 0)])
    table.instructions("trace-off", f"stand-in host drag step, N={TRACE_N}: trace off over never traced (instructions)",
                       step("off"), step("plain"), 1.01,
                       regions=([region("off", STEPS)], plain[0]), per=STEPS * TRACE_N,
                       note="off: a session made with a trace whose tracing stopped, as the story's after its start")
    table.info("trace-on", f"stand-in host drag step, N={TRACE_N}: tracing into memory over never traced (instructions)",
               step("on"), step("plain"), "instructions", note="what --trace costs while it records")


@section
def allocations_and_startup(run, table):
    per_step_allocations = max(
        (run.printed[f"plugin/{n}/{STEPS} host-allocations"] - run.printed[f"plugin/{n}/0 host-allocations"]
         + run.dump(f"plugin/{n}/{STEPS}").own_heap_calls() - run.dump(f"plugin/{n}/0").own_heap_calls()) / STEPS
        for n in SIZES)
    table.count("allocations", "allocations per drag step (most over N)", per_step_allocations, 0, "blocks")
    if run.printed.get("startup loaded:tarrowtool.so") != 1:
        sys.exit("the plug-in did not load in the start-up probe")
    startup, empty = run.dump("startup:tarrowtool.so"), run.dump("startup:empty_module.so")
    table.count("startup", "start-up: plug-in's own instructions vs empty module",
                startup.module_instructions("tarrowtool.so"), 40000, "instructions",
                baseline=empty.module_instructions("empty_module.so"))
    table.count("hashes", "start-up: identifier hashes computed", startup.hash_calls(), 0, "hashes",
                baseline=empty.hash_calls())


MAP_SIZES = [1000, 100000, 1000000]  # keys of the HashMap benchmarks (bench/container_bench.cpp)
PROBE_MAP_SIZES = [1000, 100000]  # keys of the probe's container regions (bench/probe.cpp)
HASH_LENGTHS = [8, 16, 64, 256, 1024]
HASH_TEXTS = 64  # texts of a hash region (bench/probe.cpp)


@section
def containers(run, table):
    table.wall("basearray", "BaseArray append and iterate vs std::vector (ns)", run.pair("BaseArray"), 1.05)

    def probe_of(n):
        """The probe's size nearest n, and how a row names it."""
        probe = n if n in PROBE_MAP_SIZES else max(PROBE_MAP_SIZES)
        return probe, "" if probe == n else f" (counted at {probe:,} keys)"

    for own, asked in ((0, "the map's keys"), (1, "other keys")):
        for n in MAP_SIZES:
            pair = run.pair(f"HashMapFind/{n}/{own}")
            probe, where = probe_of(n)
            explain = ([run.dump(f"hashmap-find/{probe}/{own}")], [run.dump(f"std-find/{probe}/{own}")], SHAPE_CALLS,
                       where)
            figure = f"HashMap find, {n:,} keys shuffled, {asked} vs unordered_map (ns)"
            # Asked with keys of their own, each look-up reads the matching key's text through the core,
            # which the host string objects' design requires: shown, the target is on the map's own keys.
            table.wall(f"hashmap-find/{n}/{own}", figure, pair, 1.2 if own == 0 else None, explain=explain)
            if "absl" in pair.repetitions[0]:
                table.reference(f"hashmap-find-absl/{n}/{own}", f"    the same vs absl::flat_hash_map (ns)", pair, "absl")
    # The map has no erase of one key: its erase is the clear of every key.
    for operation, word in (("insert", "insert"), ("clear", "clear")):
        for n in MAP_SIZES:
            pair = run.pair(f"HashMapInsertClear/{n}")
            sides = Pair(pair.name, [{"measured": r[f"{operation}:measured"], "baseline": r[f"{operation}:baseline"],
                                      "absl": r.get(f"{operation}:absl")} for r in pair.repetitions])
            probe, where = probe_of(n)
            explain = ([run.dump(f"hashmap-{operation}/{probe}")], [run.dump(f"std-{operation}/{probe}")], probe, where)
            table.wall(f"hashmap-{operation}/{n}", f"HashMap {word}, {n:,} keys vs unordered_map (ns per key)",
                       sides, None, explain=explain,
                       note="each node is a block of the host's allocator, and each key and value a reference on "
                            "a host string object")
            if sides.repetitions[0]["absl"] is not None:
                table.reference(f"hashmap-{operation}-absl/{n}", f"    the same vs absl::flat_hash_map (ns per key)",
                                sides, "absl")
    for length in HASH_LENGTHS:
        pair = run.pair(f"Hash/{length}")
        explain = ([run.dump(f"id-hash/{length}")], [run.dump(f"std-hash/{length}")], HASH_TEXTS, "")
        table.wall(f"hash/{length}", f"Id::Hash, {length:,} bytes vs std::hash<string_view> (ns per 64)", pair, 1.2,
                   explain=explain)
        if "xxh3" in pair.repetitions[0]:
            table.reference(f"hash-xxh3/{length}", "    the same vs XXH3 (ns per 64)", pair, "xxh3")
    for equal, target in ((True, 1.5), (False, 0.6)):
        word = "equal" if equal else "unequal"
        for length in (8, 16, 32, 64):
            table.wall(f"equals-{word}/{length}", f"Id equality, {word} {length}-byte texts vs == (ns)",
                       run.pair(f"Equals<{str(equal).lower()}>/{length}"), target)


@section
def diagnostics(run, table):
    # A line is assembled in an inline buffer of 2,048 bytes and only a longer one takes a C-heap block;
    # the host's string object the line is handed over in is the host's request, reported beside it.
    for length in (2047, 4096):
        label = f"diagnostic/{length}"
        blocks = run.dump(label).own_heap_calls()
        if length <= 2048:
            table.count(f"diagnostic/{length}", f"diagnostic line of {length:,} bytes: C-heap blocks", blocks, 0,
                        "blocks")
        else:
            table.info(f"diagnostic/{length}", f"diagnostic line of {length:,} bytes: C-heap blocks", blocks, None,
                       "blocks", note="longer than the inline buffer of 2,048 bytes")
        table.info(f"diagnostic-host/{length}", f"diagnostic line of {length:,} bytes: host allocator requests",
                   run.printed[f"{label} host-allocations"], None, "requests",
                   note="the line is handed to the host's console as text, not as a host object")


LIVE_VIEW_BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "live_view_bench.py")
# Two frames at 60 Hz: a pointer event waits for a frame to be dispatched, and its answer is painted in
# the next.
FRAME_TARGET_MS = 33.3


@section
def live_view(run, table):
    # Measured by live_view_bench.py under the system's Python, which carries Selenium.
    result = subprocess.run(["/usr/bin/python3", LIVE_VIEW_BENCH, os.path.join(run.bin_dir, "morvane-host")],
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        sys.exit(f"the live view's benchmark failed:\n{result.stderr[-2000:]}")
    figures = json.loads(result.stdout)
    reply = figures["post-to-reply"]
    table.count("live-reply", "live view: event POST to its state reply, median (ms)", reply["median"], 2, "ms",
                note=f"p90 {reply['p90']:.2f} ms, p99 {reply['p99']:.2f} ms over {reply['n']} events on loopback")
    frame = figures["pointer-to-frame"]
    figure = "live view: pointer event to the frame showing it, median (ms)"
    if "error" in frame:
        table.unmeasured("live-frame", figure, "ms", f"<= {FRAME_TARGET_MS:g}", frame["error"])
    else:
        table.count("live-frame", figure, frame["median"], FRAME_TARGET_MS, "ms",
                    note=f"p90 {frame['p90']:.1f} ms over {frame['n']} moves of a drag in headless Chromium; "
                         f"the target is two frames at 60 Hz")


def main():
    bin_dir, output_dir = sys.argv[1], sys.argv[2]
    os.makedirs(output_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        run = Run(bin_dir, scratch)
    table = Table()
    for add_rows in SECTIONS:
        add_rows(run, table)
    table.print()
    with open(os.path.join(output_dir, "results.json"), "w", encoding="utf-8") as out:
        json.dump(table.rows, out, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
