#!/usr/bin/env python3
"""Every workload of bench/workloads/ against its std::string_view twin, with
each compiler and flags asked for: the ratio of CPU times from one run with
the two sides' repetitions interleaved, and the ratio of instructions counted
under callgrind over one iteration of each side.

Usage: twins.py [--config NAME=COMPILER:FLAGS]... [--build-root DIR]
                [--repetitions N] [--no-instructions] [--json FILE]
                [--results FILE.json]
                [--publish PAGE.md --percall PERCALL.json --chart FILE.svg]

Each configuration is a build tree of percall.py's kind (the same default
--build-root, so the trees are shared); the default configurations are g++
and clang++ at -O2 and -O3. A workload is a pair BM_<What>_ZString and
BM_<What>_StringView of brindle-bench-workload. Instructions come from the
dumps that WorkloadSupport.h's measure() asks callgrind for, one per
benchmark in the order they run.

--publish puts the table into PAGE between <!-- twins --> and
<!-- end of twins -->, which ratio_report.py keeps, and --chart draws the
headline chart: each workload against its twin per configuration, then the
per-call rows of percall.py's --json output at the widest scan level.
"""

import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "percall"))
sys.path.insert(0, os.path.dirname(HERE))
import percall  # noqa: E402  (build trees and their configurations)
import ratio_report  # noqa: E402  (medians, and the page's sections)

DEFAULT_CONFIGS = ["g++ -O2=g++:-O2", "g++ -O3=g++:-O3",
                   "clang++ -O2=clang++:-O2", "clang++ -O3=clang++:-O3"]
PAIRS = r"^BM_[A-Za-z0-9]+_(ZString|StringView)$"
GOAL = 1.1


def times(program, repetitions):
    """What -> (our median ns, the twin's), from one interleaved run."""
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "times.json")
        subprocess.run([program, f"--benchmark_filter={PAIRS}",
                        f"--benchmark_repetitions={repetitions}",
                        "--benchmark_enable_random_interleaving=true",
                        "--benchmark_report_aggregates_only=true",
                        f"--benchmark_out={out}", "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL)
        found = ratio_report.medians([out])
    return {what: (found[(what, "ZString", "")][0], found[(what, "StringView", "")][0])
            for (what, variant, _) in found if variant == "ZString"}


def instructions(program):
    """What -> (our instructions per iteration, the twin's), under callgrind."""
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "once.json")
        prefix = os.path.join(scratch, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={prefix}",
                        program, f"--benchmark_filter={PAIRS}", "--benchmark_min_time=0",
                        f"--benchmark_out={out}", "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as stream:
            runs = json.load(stream)["benchmarks"]
        counts = []
        for path in sorted(glob.glob(prefix + ".*"),
                           key=lambda p: int(p.rsplit(".", 1)[1].split("-")[0])):
            with open(path) as stream:
                text = stream.read()
            if "Client Request: workload" in text:
                counts.append(int(re.search(r"^totals:\s+(\d+)", text, re.M).group(1)))
    per_run = {}
    for run, count in zip(runs, counts):
        what, variant = re.match(r"BM_(\w+)_(ZString|StringView)$", run["run_name"]).groups()
        per_run.setdefault(what, {})[variant] = count / run["iterations"]
    return {what: (sides["ZString"], sides["StringView"]) for what, sides in per_run.items()}


def measure_config(name, compiler, flags, build_root, repetitions, counted):
    tree = percall.build(name, compiler, flags, build_root, target="brindle-bench-workload")
    program = os.path.join(tree, "bench", "brindle-bench-workload")
    timed = times(program, repetitions)
    counted = instructions(program) if counted else {}
    rows = {}
    for what, (ours, twin) in timed.items():
        row = {"ours_ns": ours, "twin_ns": twin, "time": ours / twin}
        if what in counted:
            row["ours_instructions"], row["twin_instructions"] = counted[what]
            row["instructions"] = counted[what][0] / counted[what][1]
        rows[what] = row
    return {"config": name, "measured": measured(), "workloads": rows}


def measured():
    """When and on what a result was measured."""
    return f"{time.strftime('%Y-%m-%d')}, {ratio_report.cpu_model()}"


def cell(ratio):
    return f"{ratio:.2f}" if ratio <= GOAL else f"**{ratio:.2f}**"


def markdown(results):
    header = ["workload"]
    for result in results:
        header += [f"time, {result['config']}", f"instructions, {result['config']}"]
    lines = ["| " + " | ".join(header) + " |", "|" + " ---: |" * len(header)]
    for what in sorted(results[0]["workloads"]):
        cells = [what]
        for result in results:
            row = result["workloads"][what]
            cells.append(cell(row["time"]))
            cells.append(cell(row["instructions"]) if "instructions" in row else "-")
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines) + "\n"


def section_head(results):
    return f"""## Workloads against their twins

Written by `bench/workloads/twins.py` from one run, {when(results)}. Each row is one program of
`bench/workloads/` over the ratio to the same program written by hand on
`std::string_view`: CPU time from one run with both sides' repetitions
interleaved, and instructions under callgrind over one iteration of each. A
ratio in bold misses the goal of {GOAL:g}.

"""


def when(results):
    return results[0].get("measured") or measured()


# The per-call rows the headline shows; docs/benchmarks.md has them all.
HEADLINE_CALLS = re.compile(r"^(?!(asInteger|ifInteger), [2-46-9] digits)")


def percall_groups(path):
    """(row, {config: ours / twin}, goal as a ratio) for each per-call row the
    headline shows, ours at the widest scan level of each configuration of
    percall.py's JSON."""
    with open(path) as stream:
        results = json.load(stream)
    groups = []
    for index, first in enumerate(results[0]["rows"]):
        if not HEADLINE_CALLS.match(first["row"]):
            continue
        ratios = {}
        for result in results:
            row = result["rows"][index]
            twin = row["twin"] or 1.0
            ratios[result["config"]] = row["ours"][result["levels"][-1]] / twin
        twin = first["twin"] or 1.0
        goal = (first["goal"]["ratio"] * twin + first["goal"]["extra"]) / twin
        groups.append((first["row"], ratios, goal))
    return groups


def headline_chart(path, results, percall_json):
    """One row per workload, a bar for each configuration against its twin in
    CPU time, then one row per common call, a bar for each configuration in
    instructions; the goal a black mark across the row, a missed goal's
    ratio in red."""
    plt = ratio_report.pyplot()
    if plt is None:
        return
    groups = [(what, {r["config"]: r["workloads"][what]["time"] for r in results}, GOAL)
              for what in sorted(results[0]["workloads"])]
    split = len(groups)
    if percall_json:
        groups += percall_groups(percall_json)
    configs = list(dict.fromkeys(c for _, ratios, _ in groups for c in ratios))
    colours = dict(zip(configs, ["tab:blue", "tab:cyan", "tab:orange", "tab:olive",
                                 "tab:purple", "tab:brown"]))
    band = 0.84
    figure, axes = plt.subplots(figsize=(9, 0.32 * len(groups) + 1.3))
    for index, (_, ratios, goal) in enumerate(groups):
        width = band / len(ratios)
        for slot, (config, ratio) in enumerate(ratios.items()):
            y = index - band / 2 + width * (slot + 0.5)
            axes.barh(y, ratio, height=width * 0.9, color=colours[config],
                      label=config if index in (0, split) else None)
            axes.text(ratio, y, f" {ratio:.2f}", va="center", fontsize=5,
                      color="black" if ratio <= goal else "tab:red")
        axes.plot([goal, goal], [index - band / 2, index + band / 2],
                  color="black", linewidth=1.5)
    if split < len(groups):
        axes.axhline(split - 0.5, color="gray", linewidth=1)
    axes.axvline(1.0, color="gray", linestyle="--", linewidth=1)
    labels = [f"{name} (time)" if i < split else f"{name} (instructions)"
              for i, (name, _, _) in enumerate(groups)]
    axes.set_yticks(range(len(groups)), labels, fontsize=7)
    axes.set_ylim(len(groups) - 0.5, -0.5)  # first row on top, no empty band
    axes.set_xscale("log")
    shown = [r for _, ratios, goal in groups for r in [goal, *ratios.values()]]
    ticks = [t for t in (0.25, 0.5, 0.75, 1, 1.5, 2, 3, 5, 8)
             if min(shown) / 1.2 <= t <= max(shown) * 1.2]
    axes.set_xticks(ticks, [f"{t:g}" for t in ticks], fontsize=7)
    axes.xaxis.set_minor_locator(plt.NullLocator())
    axes.set_xlabel("brindle / the same code on std::string_view (log scale; lower is "
                    "better); black mark: goal; a missed goal's ratio in red", fontsize=7)
    handles, names = axes.get_legend_handles_labels()
    unique = dict(zip(names, handles))
    axes.legend(unique.values(), unique.keys(), fontsize=7, loc="lower right")
    axes.set_title(f"brindle against its twins, one run, {when(results)}", fontsize=8)
    axes.grid(axis="x", which="both", alpha=0.3)
    figure.tight_layout()
    figure.savefig(path)


def main(argv):
    parser = argparse.ArgumentParser(description="Workloads against their twins")
    parser.add_argument("--config", action="append", metavar="NAME=COMPILER:FLAGS")
    parser.add_argument("--build-root",
                        default=os.path.join(percall.SOURCE, "build", "percall"))
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--no-instructions", action="store_true")
    parser.add_argument("--json", help="write the results as JSON")
    parser.add_argument("--results", metavar="FILE.json",
                        help="publish and chart the results of an earlier --json "
                             "instead of measuring")
    parser.add_argument("--publish", metavar="PAGE")
    parser.add_argument("--percall", metavar="PERCALL.json")
    parser.add_argument("--chart", metavar="FILE.svg")
    options = parser.parse_args(argv)
    results = []
    if options.results:
        with open(options.results) as stream:
            results = json.load(stream)
    for config in [] if options.results else options.config or DEFAULT_CONFIGS:
        name, _, built_with = config.partition("=")
        compiler, _, flags = built_with.partition(":")
        results.append(measure_config(name, compiler, flags, options.build_root,
                                      options.repetitions, not options.no_instructions))
        print(f"{name}: measured", file=sys.stderr)
    print(markdown(results))
    if options.json:
        with open(options.json, "w") as stream:
            json.dump(results, stream, indent=1)
    if options.publish:
        ratio_report.publish_section(options.publish, ratio_report.TWINS_MARKS,
                                     section_head(results) + markdown(results))
    if options.chart:
        headline_chart(options.chart, results, options.percall)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
