#!/usr/bin/env python3
"""Prints each benchmark case's ratio, our median time / the anchor's median,
beside its goal, and draws the ratios as a chart.

Usage: ratio_report.py [--chart FILE.svg|.png] [--markdown FILE.md]
                       [--publish DIR] RESULT.json...

The files are Google Benchmark JSON output, from runs with repetitions and
aggregates. Benchmarks are named BM_<What>_<Variant>/<arguments>; the variant
ZString, File or Log is ours, and every other variant with the same What and
arguments is an anchor that it is compared with, measured in the same run.
Each case states its own goal in the results (bench/BenchGoal.h): an anchor's
counter "goal" is the highest ratio that meets it, our case's label says what
it measures, and its counters "<name>_at_most" cap its counter <name>. Our
case may also name a scan level (level:portable), which the anchors leave
out, and state its own goal against an anchor for that level (counter
goal_<anchor>, bench/ScanLevelBench.h), which stands in for the anchor's.
Single-threaded cases compare CPU time, cases timed with UseRealTime compare
wall-clock time. --chart draws each ratio as a bar beside its goal (needs
matplotlib); --markdown writes the table as Markdown, and --publish writes
the page DIR/benchmarks.md and its chart DIR/benchmarks.svg. Exits with 1
when a benchmark reported an error.
"""

import argparse
import json
import os
import platform
import re
import sys
import time

# The sections of the page that other scripts write, by their marks: the
# per-call counts (percall/percall.py) and the workloads against their twins
# (workloads/twins.py). A run of this script keeps them as they are.
PERCALL_MARKS = ("<!-- percall -->", "<!-- end of percall -->")
TWINS_MARKS = ("<!-- twins -->", "<!-- end of twins -->")
KEPT_SECTIONS = [PERCALL_MARKS, TWINS_MARKS]

OURS = ("ZString", "File", "Log")
# Counters by which a case states its goal (bench/BenchGoal.h): "goal" on an
# anchor, the highest ratio that meets it; "<counter>_at_most" on our case, a
# cap on that counter of its own.
GOAL_COUNTER = "goal"
CAP_SUFFIX = "_at_most"

NANOSECONDS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
NAME = re.compile(r"BM_([A-Za-z0-9]+)_([A-Za-z0-9]+)(?:/(.*))?$")


def natural(text):
    """Sort key that orders set:4 before set:16."""
    return [int(part) if part.isdigit() else part for part in re.split(r"(\d+)", text)]


def medians(paths):
    """(what, variant, arguments) -> (median ns or None on error, run), in the
    order of the files given, then by What, arguments and variant."""
    found = {}
    order = {}
    for index, path in enumerate(paths):
        with open(path) as stream:
            runs = json.load(stream)["benchmarks"]
        for run in runs:
            # A run without repetitions has no aggregates: it is its own median.
            if run.get("aggregate_name", "median") != "median":
                continue
            match = NAME.match(run["run_name"])
            if not match:
                continue
            what, variant, arguments = match.groups()
            arguments = (arguments or "").split("/")
            field = "real_time" if "real_time" in arguments else "cpu_time"
            arguments = "/".join(a for a in arguments if a and a != "real_time")
            ns = None
            if not run.get("error_occurred"):
                ns = run[field] * NANOSECONDS[run["time_unit"]]
            found[(what, variant, arguments)] = (ns, run)
            order[(what, variant, arguments)] = (index, what, natural(arguments), variant)
    return {key: found[key] for key in sorted(found, key=order.get)}


def cpu_model():
    """The CPU's model name, with its count of logical cores and AVX2."""
    name, cores, avx2 = None, 0, False
    try:
        with open("/proc/cpuinfo") as stream:
            for line in stream:
                key, _, value = line.partition(":")
                key = key.strip()
                if key == "model name":
                    name = name or value.strip()
                    cores += 1
                elif key == "flags":
                    avx2 = avx2 or "avx2" in value.split()
    except OSError:
        pass
    if not name:
        return platform.processor() or "unknown CPU"
    return f"{name} ({cores} cores{', AVX2' if avx2 else ''})"


def caps(run):
    """Our case's capped counters: (name, cap, value or None)."""
    return [(name[:-len(CAP_SUFFIX)], cap, run.get(name[:-len(CAP_SUFFIX)]))
            for name, cap in run.items()
            if name.endswith(CAP_SUFFIX) and isinstance(cap, (int, float))]


def verdict(goal, ratio, our_run):
    """The goal as text and whether it is met."""
    text = f"<= {goal:g}"
    met = ratio <= goal
    for name, cap, value in caps(our_run):
        text += f", {name} <= {cap:g}"
        met = met and value is not None and value <= cap
    return text, "met" if met else "MISSED"


def without_level(arguments):
    """Our case's arguments without the scan level it names (level:portable):
    the arguments of the anchors it is compared with."""
    return "/".join(a for a in arguments.split("/") if a and not a.startswith("level:"))


def rows(found):
    """(case, what it measures, anchor, our ns, anchor ns, ratio, goal,
    goal text, result) for each case of ours and each of its anchors."""
    for (what, ours, arguments), (our_ns, our_run) in found.items():
        if ours not in OURS:
            continue
        case = f"{what}_{ours}" + (f"/{arguments}" if arguments else "")
        measures = described(our_run.get("label") or what, arguments)
        anchored = without_level(arguments)
        for (other, anchor, other_arguments), (anchor_ns, anchor_run) in found.items():
            if other != what or other_arguments != anchored or anchor in OURS:
                continue
            goal = our_run.get(f"{GOAL_COUNTER}_{anchor}", anchor_run.get(GOAL_COUNTER))
            if our_ns is None or anchor_ns is None:
                yield case, measures, anchor, our_ns, anchor_ns, None, goal, "-", "ERROR"
                continue
            ratio = our_ns / anchor_ns
            goal_text, result = ("-", "-") if goal is None else verdict(
                goal, ratio, our_run)
            yield case, measures, anchor, our_ns, anchor_ns, ratio, goal, goal_text, result


def duration(ns):
    if ns is None:
        return "-"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def cells(row):
    case, measures, anchor, our_ns, anchor_ns, ratio, _, goal_text, result = row
    ratio_text = "-" if ratio is None else f"{ratio:.2f}"
    return (case, measures, anchor, duration(our_ns), duration(anchor_ns),
            ratio_text, goal_text, result)


def title():
    return f"brindle / anchor, median times, {time.strftime('%Y-%m-%d')}, {cpu_model()}"


def described(measures, arguments):
    """What a case measures, as its label says, then its arguments."""
    arguments = arguments.replace("/threads:", " threads:").replace("/real_time", "")
    return f"{measures} ({arguments})" if arguments else measures


PAGE_HEAD = """# Benchmarks

Written by `bench/ratio_report.py --publish` from one measured run
(`cmake --workflow --preset bench-publish`). Each row is one case of brindle
against one alternative a user would pick, measured in the same run: the
ratio is our median time over the anchor's (lower is better; CPU time,
wall-clock time for the FIFO and the threaded cases). Each goal is stated
beside its case in `bench/` (see `bench/BenchGoal.h`). Ratios of one run on a
shared machine move by up to about 20 % between runs.

![Each case's ratio beside its goal](benchmarks.svg)

"""


def markdown(table):
    lines = [f"{title()}:", "", "| case | measures | anchor | ratio | goal | result |",
             "| --- | --- | --- | --- | --- | --- |"]
    for case, measures, anchor, _, _, ratio, goal, result in table:
        lines.append(f"| `{case}` | {measures} | {anchor} | {ratio} | {goal} | {result} |")
    return "\n".join(lines) + "\n"


def kept_sections(page):
    """The sections of `page` that other scripts wrote, with their marks:
    their numbers come from runs of their own, not from this one."""
    text = open(page).read() if os.path.exists(page) else ""
    kept = ""
    for begin, end in KEPT_SECTIONS:
        if begin in text and end in text:
            kept += "\n" + begin + text.split(begin, 1)[1].split(end, 1)[0] + end + "\n"
    return kept


def publish_section(page, marks, body):
    """Puts `body` between `marks` into `page`, in place of what stands there
    or at the page's end."""
    begin, end = marks
    text = open(page).read() if os.path.exists(page) else ""
    section = f"{begin}\n{body}{end}\n"
    if begin in text and end in text:
        before, rest = text.split(begin, 1)
        after = rest.split(end, 1)[1].lstrip("\n")
        text = before + section + ("\n" + after if after else "")
    else:
        text = text.rstrip("\n") + "\n\n" + section
    with open(page, "w") as stream:
        stream.write(text)


def publish(directory, table, table_rows):
    """docs/benchmarks.md and its chart, from this run; the sections other
    scripts wrote stay as they were."""
    page = os.path.join(directory, "benchmarks.md")
    kept = kept_sections(page)
    with open(page, "w") as stream:
        stream.write(PAGE_HEAD + markdown(table) + kept)
    write_chart(os.path.join(directory, "benchmarks.svg"), table_rows)


def pyplot():
    """matplotlib's pyplot, drawing to files only; None, said on standard
    error, when matplotlib is missing."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("no chart: matplotlib is missing (bench/setup.sh installs it)",
              file=sys.stderr)
        return None
    return plt


def write_chart(path, table_rows):
    """One horizontal bar per case and anchor, its goal a mark across it."""
    plt = pyplot()
    if plt is None:
        return
    drawn = [r for r in table_rows if r[5] is not None]
    labels = [f"{r[1]} vs {r[2]}" for r in drawn]
    height = 0.8
    figure, axes = plt.subplots(figsize=(12, 0.18 * len(drawn) + 1.2))
    for index, row in enumerate(drawn):
        ratio, goal, result = row[5], row[6], row[8]
        colour = {"met": "tab:green", "MISSED": "tab:red"}.get(result, "tab:gray")
        axes.barh(index, ratio, height=height, color=colour)
        axes.text(ratio, index, f" {ratio:.2f}", va="center", fontsize=7)
        if goal is not None:
            axes.plot([goal, goal], [index - height / 2, index + height / 2],
                      color="black", linewidth=2)
    axes.axvline(1.0, color="gray", linestyle="--", linewidth=1)
    axes.set_yticks(range(len(drawn)), labels, fontsize=7)
    axes.set_ylim(len(drawn) - 0.5, -0.5)  # first case on top, no empty band
    axes.set_xscale("log")
    axes.set_xlabel("ratio, our time / anchor's (log scale; lower is better); "
                    "black mark: goal; dashed: as fast as the anchor; "
                    "green: met, red: missed, grey: no goal")
    axes.set_title(title(), fontsize=9)
    axes.grid(axis="x", which="both", alpha=0.3)
    figure.tight_layout()
    figure.savefig(path)
    print(f"chart written to {path}")


def main(argv):
    parser = argparse.ArgumentParser(description="Ratios of benchmark medians")
    parser.add_argument("--chart", help="write the ratios as a chart (.svg or .png)")
    parser.add_argument("--markdown", help="write the table as Markdown")
    parser.add_argument("--publish", metavar="DIR",
                        help="write DIR/benchmarks.md and DIR/benchmarks.svg")
    parser.add_argument("results", nargs="+")
    options = parser.parse_args(argv)
    headers = ("case", "measures", "anchor", "our median", "anchor median", "ratio",
               "goal", "result")
    found_rows = list(rows(medians(options.results)))
    table = [cells(row) for row in found_rows]
    widths = [max(len(column) for column in columns) for columns in zip(headers, *table)]

    def line(values):
        return "  ".join(v.ljust(w) for v, w in zip(values, widths)).rstrip()

    print()
    print(f"Ratios of median times, {time.strftime('%Y-%m-%d')}, {cpu_model()}")
    print(line(headers))
    print("-" * len(line(headers)))
    for row in table:
        print(line(row))
    results = [row[-1] for row in table if row[-1] != "-"]
    print(f"\n{results.count('met')} of {len(results)} goals met, "
          f"{results.count('MISSED')} missed, {results.count('ERROR')} failed to run")
    if options.markdown:
        with open(options.markdown, "w") as stream:
            stream.write(markdown(table))
    if options.publish:
        publish(options.publish, table, found_rows)
    if options.chart:
        write_chart(options.chart, found_rows)
    # A missed goal is a finding; a benchmark that failed to run is a fault.
    return 1 if "ERROR" in results else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
