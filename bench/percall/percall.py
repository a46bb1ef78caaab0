#!/usr/bin/env python3
"""Counts the instructions of one call of each row of the per-call driver
(bench/percall/PerCall.h) under callgrind, at every scan level, with each
compiler, beside the hand-written std::string_view twin, and writes the
table.

Usage: percall.py [--config NAME=COMPILER:FLAGS]... [--build-root DIR]
                  [--json FILE] [--markdown FILE] [--publish FILE.md]

Each configuration is a build tree of its own under --build-root (default
build/percall), the library and the driver compiled with that compiler and
those flags; the default configurations are g++ and clang++ at -O2. The
driver runs once per scan level the machine supports, with
BRINDLE_SCAN_LEVEL set, under valgrind --tool=callgrind; each side of a row
is counted between two client requests, over the driver's kCalls calls, and
the count divided by kCalls is one call with its loop step.

--json writes the counts, --markdown the table, and --publish puts the table
into the page FILE.md (docs/benchmarks.md), between the marks
<!-- percall --> and <!-- end of percall -->, where ratio_report.py keeps it.
Exits with 1 when a driver fails, so a wrong result is never tabled.
"""

import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import ratio_report  # noqa: E402  (the page's sections and their marks)

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_CONFIGS = ["g++ -O2=g++:-O2", "clang++ -O2=clang++:-O2"]
DUMP = re.compile(r"^desc: Trigger: Client Request: percall (\d+) (ours|twin)$")


def build(name, compiler, flags, build_root, target="brindle-percall"):
    """The build tree of one configuration, with `target` built in it."""
    tree = os.path.join(build_root, re.sub(r"[^A-Za-z0-9+.-]+", "_", name))
    subprocess.run(
        ["cmake", "-S", SOURCE, "-B", tree, "-G", "Ninja",
         f"-DCMAKE_CXX_COMPILER={compiler}", "-DCMAKE_BUILD_TYPE=Release",
         f"-DCMAKE_CXX_FLAGS_RELEASE={flags} -DNDEBUG",
         "-DBRINDLE_BUILD_BENCHMARKS=ON", "-DBRINDLE_BUILD_TESTS=OFF",
         "-DBRINDLE_BUILD_DEMO=OFF", "-DBRINDLE_WERROR=ON"],
        check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", tree, "--target", target], check=True,
                   stdout=subprocess.DEVNULL)
    return tree


def dumps(prefix):
    """(index, side) -> instructions, from callgrind's dumps at `prefix`.*"""
    counts = {}
    for path in glob.glob(prefix + ".*"):
        key = None
        with open(path) as stream:
            for line in stream:
                found = DUMP.match(line.rstrip("\n"))
                if found:
                    key = (int(found.group(1)), found.group(2))
                elif line.startswith("totals:") and key:
                    counts[key] = int(line.split()[1])
                    break
    return counts


def count_level(driver, level):
    """Each row of the driver at one scan level: its description from the
    driver's own output and its two counts per call."""
    with tempfile.TemporaryDirectory() as scratch:
        prefix = os.path.join(scratch, "callgrind.out")
        run = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={prefix}",
             driver],
            env=dict(os.environ, BRINDLE_SCAN_LEVEL=level), check=True,
            capture_output=True, text=True)
        counts = dumps(prefix)
    rows = []
    for line in run.stdout.splitlines():
        index, row, in_force, calls, *goals = line.split("\t")
        if in_force != level:
            sys.exit(f"asked for scan level {level}, the driver ran at {in_force}")
        index, calls = int(index), int(calls)
        ratio, extra, portable_ratio, portable_extra = map(float, goals)
        rows.append({
            "row": row,
            "goal": {"ratio": ratio, "extra": extra},
            "portable": {"ratio": portable_ratio, "extra": portable_extra},
            "ours": counts[(index, "ours")] / calls,
            "twin": counts[(index, "twin")] / calls,
        })
    return rows


def count_config(name, driver):
    """{"config", "levels", "rows": [{row, goal, portable, twin, ours: {level:
    count}}]} for one configuration's driver."""
    levels = subprocess.run([driver, "--levels"], check=True, capture_output=True,
                            text=True).stdout.split()
    merged = []
    for level in levels:
        for index, found in enumerate(count_level(driver, level)):
            if index == len(merged):
                merged.append(dict(found, ours={}))
            merged[index]["ours"][level] = found["ours"]
            merged[index]["twin"] = found["twin"]  # the twin scans no level
    return {"config": name, "levels": levels, "rows": merged}


def goal_for(row, level):
    return row["portable"] if level == "portable" else row["goal"]


def meets(row, level):
    goal = goal_for(row, level)
    return row["ours"][level] <= goal["ratio"] * row["twin"] + goal["extra"]


def goal_text(goal):
    text = f"{goal['ratio']:g} × twin"
    return text + (f" + {goal['extra']:g}" if goal["extra"] else "")


def number(count):
    return f"{count:.0f}" if abs(count - round(count)) < 0.05 else f"{count:.1f}"


def markdown(results):
    """The table: one row per case, for each configuration the twin's count
    and ours at each level, a missed goal in bold."""
    header = ["call"]
    for result in results:
        header.append(f"twin, {result['config']}")
        header += [f"{level}, {result['config']}" for level in reversed(result["levels"])]
    header += ["goal", "result"]
    lines = ["| " + " | ".join(header) + " |", "|" + " --- |" * len(header)]
    for index, first in enumerate(results[0]["rows"]):
        cells = [first["row"]]
        missed = []
        for result in results:
            row = result["rows"][index]
            cells.append(number(row["twin"]))
            for level in reversed(result["levels"]):
                cell = number(row["ours"][level])
                if not meets(row, level):
                    cell = f"**{cell}**"
                    missed.append(level)
                cells.append(cell)
        goal = goal_text(first["goal"])
        if first["portable"] != first["goal"]:
            goal += f"; portable {goal_text(first['portable'])}"
        cells += [goal, "met" if not missed else "MISSED"]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines) + "\n"


SECTION_HEAD = """## Instructions per call

Written by `bench/percall/percall.py` from callgrind's instruction counts,
which the machine's load does not move. Each row is one call and its loop
step, ours at each scan level beside the same step written by hand on
`std::string_view` (the twin), averaged over the driver's calls; a count in
bold misses the row's goal. Each row and its goal stand in
`bench/percall/PerCall.cpp`.

"""


def main(argv):
    parser = argparse.ArgumentParser(description="Instructions per call, under callgrind")
    parser.add_argument("--config", action="append", metavar="NAME=COMPILER:FLAGS",
                        help="a configuration to build and count (default: "
                             + ", ".join(DEFAULT_CONFIGS) + ")")
    parser.add_argument("--build-root", default=os.path.join(SOURCE, "build", "percall"))
    parser.add_argument("--json", help="write the counts as JSON")
    parser.add_argument("--markdown", help="write the table as Markdown")
    parser.add_argument("--publish", metavar="PAGE", help="put the table into PAGE")
    options = parser.parse_args(argv)
    results = []
    for config in options.config or DEFAULT_CONFIGS:
        name, _, built_with = config.partition("=")
        compiler, _, flags = built_with.partition(":")
        tree = build(name, compiler, flags, options.build_root)
        results.append(count_config(name, os.path.join(tree, "bench", "brindle-percall")))
    table = markdown(results)
    print(table)
    if options.json:
        with open(options.json, "w") as stream:
            json.dump(results, stream, indent=1)
    if options.markdown:
        with open(options.markdown, "w") as stream:
            stream.write(table)
    if options.publish:
        ratio_report.publish_section(options.publish, ratio_report.PERCALL_MARKS,
                                     SECTION_HEAD + table)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
