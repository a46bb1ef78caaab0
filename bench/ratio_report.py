#!/usr/bin/env python3
"""Prints each benchmark case's ratio, our median time / the anchor's median,
beside its goal, and draws the ratios as a chart.

Usage: ratio_report.py [--chart FILE.svg|.png] [--markdown FILE.md]
                       [--readme README.md] RESULT.json...

The files are Google Benchmark JSON output, from runs with repetitions and
aggregates. Benchmarks are named BM_<What>_<Variant>/<arguments>; the variant
ZString, File or Log is ours, and every other variant with the same What and
arguments is an anchor that it is compared with, measured in the same run.
Our case may also name a scan level (level:portable), which the anchors
leave out, and state its own goal against an anchor (counter goal_<anchor>).
Single-threaded cases compare CPU time, cases timed with UseRealTime compare
wall-clock time. --chart draws each ratio as a bar beside its goal (needs
matplotlib); --markdown writes the table as Markdown, and --readme puts it
into the README between its two benchmark-table markers. Exits with 1 when a
benchmark reported an error.
"""

import argparse
import json
import platform
import re
import sys
import time

OURS = ("ZString", "File", "Log")

# (What, anchor) -> [(highest ratio that meets the goal, argument the goal is
# limited to, or None for every argument)].
GOALS = {
    ("TokenInclude", "Strspn"): [(1.2, "token:16"), (1.0, "token:4096")],
    ("TokenInclude", "FindFirstNotOf"): [(0.3, "token:4096")],
    ("TokenExclude", "Strcspn"): [(1.2, "token:16"), (1.0, "token:4096")],
    ("TokenExclude", "FindFirstOf"): [(0.3, "token:4096")],
    ("Find", "Memmem"): [(1.5, None)],
    ("Find", "StringView"): [(1.0, None)],
    ("Split", "AbslStrSplit"): [(1.0, None)],
    ("Lines", "Memchr"): [(1.2, None)],
    ("AsInteger", "FromChars"): [(1.5, None)],
    ("AsInteger", "Istringstream"): [(0.1, None)],
    ("ReadLine", "Getline"): [(1.0, None)],
    ("ReadWhole", "FstatRead"): [(1.1, None)],
    ("LogLine", "Spdlog"): [(1.0, None)],
    ("View", "StringView"): [(3.0, None)],
    # Whole programs, against the same program written by hand.
    ("Passwd", "StringView"): [(1.2, None)],
    ("AccessLog", "StringView"): [(1.2, None)],
    ("AccessLog", "AbslStrSplit"): [(0.7, None)],
    ("AccessLogLines", "Getline"): [(1.2, None)],
    ("Config", "StringView"): [(1.2, None)],
    ("Headers", "StringView"): [(1.2, None)],
    ("AccessLogPipe", "Getline"): [(5.0, None)],
}
# What each subject measures, for the Markdown table and the chart.
SUBJECTS = {
    "TokenInclude": "getTokenInclude",
    "TokenExclude": "getTokenExclude",
    "Find": "find, 1 MiB",
    "Split": "split of 200 fields",
    "Lines": "goeol, 16 MiB of 80-byte lines",
    "AsInteger": "asInteger, 1 to 10 digits",
    "ReadLine": "File::readLine, 64 MiB",
    "ReadWhole": "open + File::read, 256 MiB",
    "LogLine": "Log to a File",
    "View": "make, copy and destroy a view",
    "Passwd": "workload 1: passwd records, 50 MiB, read + goeol + split",
    "AccessLog": "workload 2: access log, 100 MiB, read + goeol",
    "AccessLogLines": "workload 2: access log, 100 MiB, readLine",
    "Config": "workload 3: key = value configuration, 32 MiB",
    "Headers": "workload 3: HTTP-style header blocks, 32 MiB",
    "AccessLogPipe": "workload 4: access log, 32 MiB, readLine from a FIFO",
}
# Cases whose goal also needs a counter of ours to be zero.
ZERO_COUNTERS = {"View": "heap_allocs"}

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


def goal_for(what, anchor, arguments):
    for goal, limited_to in GOALS.get((what, anchor), []):
        if limited_to is None or limited_to in arguments.split("/"):
            return goal
    return None


def verdict(what, goal, ratio, our_run):
    """The goal as text and whether it is met."""
    text = f"<= {goal:g}"
    met = ratio <= goal
    counter = ZERO_COUNTERS.get(what)
    if counter:
        text += f", {counter} 0"
        met = met and our_run.get(counter) == 0
    return text, "met" if met else "MISSED"


def without_level(arguments):
    """Our case's arguments without the scan level it names (level:portable):
    the arguments of the anchors it is compared with."""
    return "/".join(a for a in arguments.split("/") if a and not a.startswith("level:"))


def rows(found):
    for (what, ours, arguments), (our_ns, our_run) in found.items():
        if ours not in OURS:
            continue
        case = f"{what}_{ours}" + (f"/{arguments}" if arguments else "")
        anchored = without_level(arguments)
        for (other, anchor, other_arguments), (anchor_ns, _) in found.items():
            if other != what or other_arguments != anchored or anchor in OURS:
                continue
            # A goal our case states for its scan level (bench/ScanLevelBench.h)
            # stands in for the anchor's.
            goal = our_run.get(f"goal_{anchor}", goal_for(what, anchor, anchored))
            if our_ns is None or anchor_ns is None:
                yield case, anchor, our_ns, anchor_ns, None, goal, "-", "ERROR"
                continue
            ratio = our_ns / anchor_ns
            goal_text, result = ("-", "-") if goal is None else verdict(
                what, goal, ratio, our_run)
            yield case, anchor, our_ns, anchor_ns, ratio, goal, goal_text, result


def duration(ns):
    if ns is None:
        return "-"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def cells(row):
    case, anchor, our_ns, anchor_ns, ratio, _, goal_text, result = row
    ratio_text = "-" if ratio is None else f"{ratio:.2f}"
    return case, anchor, duration(our_ns), duration(anchor_ns), ratio_text, goal_text, result


def title():
    return f"brindle / anchor, median times, {time.strftime('%Y-%m-%d')}, {cpu_model()}"


def described(case):
    """The case as the README names it: what it measures, then its arguments."""
    what, _, arguments = case.partition("/")
    what = what.rsplit("_", 1)[0]
    arguments = arguments.replace("/threads:", " threads:").replace("/real_time", "")
    name = SUBJECTS.get(what, what)
    return f"{name} ({arguments})" if arguments else name


def markdown(table):
    lines = [f"{title()}:", "", "| case | anchor | ratio | goal | result |",
             "| --- | --- | --- | --- | --- |"]
    for case, anchor, _, _, ratio, goal, result in table:
        lines.append(f"| {described(case)} | {anchor} | {ratio} | {goal} | {result} |")
    return "\n".join(lines) + "\n"


TABLE_START = "<!-- benchmark table: written by bench/ratio_report.py --readme -->"
TABLE_END = "<!-- end of benchmark table -->"


def write_readme(path, table):
    with open(path) as stream:
        text = stream.read()
    start, end = text.find(TABLE_START), text.find(TABLE_END)
    if start < 0 or end < start:
        raise SystemExit(f"{path} has no benchmark table markers")
    start += len(TABLE_START)
    with open(path, "w") as stream:
        stream.write(text[:start] + "\n" + markdown(table) + text[end:])


def write_chart(path, table_rows):
    """One horizontal bar per case and anchor, its goal a mark across it."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print(f"no chart: matplotlib is missing (bench/setup.sh installs it)",
              file=sys.stderr)
        return
    drawn = [r for r in table_rows if r[4] is not None]
    labels = [f"{described(r[0])} vs {r[1]}" for r in drawn]
    height = 0.8
    figure, axes = plt.subplots(figsize=(12, 0.3 * len(drawn) + 1.6))
    for index, row in enumerate(drawn):
        ratio, goal, result = row[4], row[5], row[7]
        colour = {"met": "tab:green", "MISSED": "tab:red"}.get(result, "tab:gray")
        axes.barh(index, ratio, height=height, color=colour)
        axes.text(ratio, index, f" {ratio:.2f}", va="center", fontsize=7)
        if goal is not None:
            axes.plot([goal, goal], [index - height / 2, index + height / 2],
                      color="black", linewidth=2)
    axes.axvline(1.0, color="gray", linestyle="--", linewidth=1)
    axes.set_yticks(range(len(drawn)), labels, fontsize=7)
    axes.invert_yaxis()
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
    parser.add_argument("--readme", help="put the table into this README")
    parser.add_argument("results", nargs="+")
    options = parser.parse_args(argv)
    headers = ("case", "anchor", "our median", "anchor median", "ratio", "goal", "result")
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
    if options.readme:
        write_readme(options.readme, table)
    if options.chart:
        write_chart(options.chart, found_rows)
    # A missed goal is a finding; a benchmark that failed to run is a fault.
    return 1 if "ERROR" in results else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
