#!/usr/bin/env python3
"""Prints the instructions of each of brindle-percall's cases per call, at
each scan level asked for, as a Markdown table: one row a case, one column a
level. Counted by callgrind, which the machine's load does not move.

Usage: percall.py BRINDLE_PERCALL [--levels portable,sse42,avx2]
                  [--calls N] [--cases NAME,...]
       percall.py BRINDLE_PERCALL --check

Each case runs twice, for N and for 2N calls; its count is the difference in
instructions over N, so that making the input and starting the program drop
out. Levels the machine lacks run at the widest it has, as BRINDLE_SCAN_LEVEL
does. --check runs each case once, natively and briefly, and fails when one
does.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

SUMMARY = re.compile(r"^summary:\s+(\d+)", re.MULTILINE)


def instructions(program, case, calls, level, scratch):
    """Instructions callgrind counted for one run of `case`."""
    out = os.path.join(scratch, "callgrind.out")
    env = dict(os.environ, BRINDLE_SCAN_LEVEL=level)
    subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
         program, case, str(calls)],
        env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as stream:
        return int(SUMMARY.search(stream.read()).group(1))


def per_call(program, case, calls, level, scratch):
    once = instructions(program, case, calls, level, scratch)
    twice = instructions(program, case, 2 * calls, level, scratch)
    return (twice - once) / calls


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("--levels", default="portable,sse42,avx2")
    parser.add_argument("--calls", type=int, default=20000)
    parser.add_argument("--cases", default="")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    listed = subprocess.run([args.program, "--list"], check=True,
                            capture_output=True, text=True).stdout.split()
    cases = args.cases.split(",") if args.cases else listed
    if args.check:
        for case in cases:
            subprocess.run([args.program, case, "1000"], check=True,
                           stdout=subprocess.DEVNULL)
        return
    levels = args.levels.split(",")
    print("| case | " + " | ".join(levels) + " |")
    print("| --- |" + " ---: |" * len(levels))
    with tempfile.TemporaryDirectory() as scratch:
        for case in cases:
            counts = [per_call(args.program, case, args.calls, level, scratch)
                      for level in levels]
            print(f"| {case} | " + " | ".join(f"{c:.1f}" for c in counts) + " |")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
