#!/usr/bin/env python3
"""Prints each benchmark case's ratio: our median time / the anchor's median.

Usage: ratio_report.py RESULT.json...

The files are Google Benchmark JSON output of runs with repetitions and
aggregates. Benchmarks are named BM_<What>_<Variant>/<arguments>; the variant
ZString, File or Log is ours, every other variant of the same What and
arguments is an anchor it is compared with.
"""

import json
import platform
import re
import sys
import time

OURS = ("ZString", "File", "Log")

# (What, anchor variant) -> (goal ratio, argument that must be present or None)
GOALS = {
    ("TokenInclude", "Strspn"): (1.0, "token:4096"),
    ("TokenInclude", "FindFirstNotOf"): (0.3, "token:4096"),
    ("TokenExclude", "Strcspn"): (1.0, "token:4096"),
    ("TokenExclude", "FindFirstOf"): (0.3, "token:4096"),
    ("Find", "Memmem"): (1.5, None),
    ("Find", "StringView"): (1.0, None),
    ("Split", "AbslStrSplit"): (1.0, None),
    ("Lines", "Memchr"): (1.2, None),
    ("AsInteger", "FromChars"): (2.0, None),
    ("AsInteger", "Istringstream"): (0.1, None),
    ("ReadLine", "Getline"): (1.0, None),
    ("ReadWhole", "FstatRead"): (1.1, None),
    ("LogLine", "Spdlog"): (1.0, None),
    ("View", "StringView"): (2.0, None),
}
# Cases whose goal also requires a counter of ours to be zero.
ZERO_COUNTERS = {"View": "heap_allocs"}

NANOSECONDS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
NAME = re.compile(r"BM_([A-Za-z0-9]+)_([A-Za-z0-9]+)(?:/(.*))?$")


def medians(paths):
    """(what, variant, arguments) -> (median ns, counters), in file order."""
    found = {}
    for path in paths:
        with open(path) as stream:
            for run in json.load(stream)["benchmarks"]:
                if run.get("aggregate_name", "median") != "median":
                    continue
                match = NAME.match(run["run_name"])
                if not match:
                    continue
                what, variant, arguments = match.groups()
                arguments = arguments or ""
                # Multithreaded cases are timed by the clock on the wall.
                field = "real_time" if "real_time" in arguments else "cpu_time"
                arguments = "/".join(a for a in arguments.split("/") if a != "real_time")
                ns = run[field] * NANOSECONDS[run["time_unit"]]
                found[(what, variant, arguments)] = (ns, run)
    return found


def cpu_model():
    try:
        with open("/proc/cpuinfo") as stream:
            for line in stream:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def rows(found):
    for (what, ours, arguments), (our_ns, our_run) in found.items():
        if ours not in OURS:
            continue
        for (anchor_what, anchor, anchor_arguments), (anchor_ns, _) in found.items():
            if anchor_what != what or anchor_arguments != arguments or anchor in OURS:
                continue
            ratio = our_ns / anchor_ns
            goal, needs = GOALS.get((what, anchor), (None, None))
            if goal is not None and needs and needs not in arguments.split("/"):
                goal = None
            verdict = "-"
            goal_text = "-"
            if goal is not None:
                met = ratio <= goal
                goal_text = f"<= {goal:g}"
                counter = ZERO_COUNTERS.get(what)
                if counter:
                    goal_text += f", {counter} 0"
                    met = met and our_run.get(counter, 0) == 0
                verdict = "met" if met else "MISSED"
            case = f"{what}_{ours}" + (f"/{arguments}" if arguments else "")
            yield case, anchor, our_ns, anchor_ns, ratio, goal_text, verdict


def main(paths):
    found = medians(paths)
    table = list(rows(found))
    print()
    print(f"Ratios of median times, {time.strftime('%Y-%m-%d')}, {cpu_model()}")
    headers = ("case", "anchor", "our median", "anchor median", "ratio", "goal", "result")
    widths = [max(len(headers[i]), *(len(fmt(row)[i]) for row in table))
              for i in range(len(headers))] if table else [len(h) for h in headers]
    line = "  ".join(h.ljust(w) for h, w in zip(headers, widths))
    print(line)
    print("-" * len(line))
    for row in table:
        print("  ".join(c.ljust(w) for c, w in zip(fmt(row), widths)).rstrip())
    verdicts = [row[-1] for row in table if row[-1] != "-"]
    missed = verdicts.count("MISSED")
    print(f"\n{len(verdicts) - missed} of {len(verdicts)} goals met, {missed} missed")


def duration(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def fmt(row):
    case, anchor, our_ns, anchor_ns, ratio, goal, verdict = row
    return (case, anchor, duration(our_ns), duration(anchor_ns), f"{ratio:.2f}", goal, verdict)


if __name__ == "__main__":
    main(sys.argv[1:])
