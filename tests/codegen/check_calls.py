#!/usr/bin/env python3
"""Fails when a user's loop over views calls anything a hand-written loop
would not.

Each program in this folder holds loops shaped like a user's, in functions
of the namespace `codegen`. The script compiles each program with one
compiler at one optimisation level against the public headers alone, reads
the disassembly of every such function, and lists each call or tail call
that leaves it. A call is allowed when it goes to one of the library's scan
entry points (the sanctioned out-of-line work) or to a memory function that
a loop on std::string_view calls as well. Anything else, such as an
out-of-line copy of a comparison that measures its literal with strlen, or
a view's destructor, fails the check.

  check_calls.py --compiler g++ --level O2 --include <dir>... \
                 [--known <function>...] <program>...

--known names a function that a loop is known to call for now, an open gap
stated where the test is made: the check then fails both when the loop calls
anything else and when a known call is gone, so that a fix or a regression
shows either way.

x86-64 only: it reads call and jmp instructions.
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

# The library's scan entry points: out of line by design, each does the
# byte scan of one inline token, whitespace, line or container call.
SCAN_ENTRY_POINTS = {
    "brindle::ZString::skipMembers",
    "brindle::ZString::findMember",
    "brindle::ZString::skipWhitespaceRun",
    "brindle::ZString::lineEndOrCr",
    "brindle::ZString::lineAfterCr",
    "brindle::ZString::containerAt",
}

# What a loop on std::string_view calls too (with _FORTIFY_SOURCE, under
# the checked names).
MEMORY_FUNCTIONS = {
    "memchr", "memrchr", "memcmp", "bcmp", "memcpy", "memmove", "memset",
    "__memcpy_chk", "__memmove_chk", "__memset_chk",
}

LOOP_NAMESPACE = "codegen::"

FUNCTION_START = re.compile(r"^[0-9a-f]+ <(?P<name>.+)>:$")
BRANCH = re.compile(r"^\s*[0-9a-f]+:\s+(?P<op>call|jmp)q?\s+(?P<operand>.*)$")
RELOCATION = re.compile(r"^\s*[0-9a-f]+: R_X86_64_\w+\s+(?P<symbol>.+?)(?:[-+]0x[0-9a-f]+)?$")
TARGET = re.compile(r"<(?P<name>.+?)(?:\+0x[0-9a-f]+)?>$")


def without_clone(function):
    """The function's name without the tag of a compiler-made copy."""
    return re.sub(r" \[clone [^\]]*\]", "", function)


def function_name(target):
    """The target without a compiler-made copy's tag or its parameters."""
    return without_clone(target).split("(")[0]


def is_allowed(target):
    return (function_name(target) in SCAN_ENTRY_POINTS
            or target.split("@")[0] in MEMORY_FUNCTIONS)


def calls_out_of_loops(disassembly):
    """(loop, target) for every call or tail call that leaves a loop."""
    found = []
    lines = disassembly.splitlines()
    function = None
    for index, line in enumerate(lines):
        start = FUNCTION_START.match(line)
        if start:
            function = start.group("name")
            continue
        if function is None or not function.startswith(LOOP_NAMESPACE):
            continue
        branch = BRANCH.match(line)
        if not branch:
            continue
        operand = branch.group("operand")
        if operand.startswith("*"):
            if branch.group("op") == "call":
                found.append((function, "an indirect call " + operand))
            continue  # a jump through a table stays in the function
        relocation = RELOCATION.match(lines[index + 1]) if index + 1 < len(lines) else None
        if relocation:
            target = relocation.group("symbol")
        else:
            match = TARGET.search(operand)
            target = match.group("name") if match else operand
        # A jump to the loop's own cold part, or within the loop, stays in it.
        if without_clone(target) == without_clone(function) or target.startswith(".text"):
            continue
        found.append((function, target))
    return found


def check(program, args, workdir):
    """The lines to report for one program, and whether it passed."""
    stem = os.path.splitext(os.path.basename(program))[0]
    obj = os.path.join(workdir, stem + ".o")
    command = [args.compiler, "-std=c++17", "-" + args.level, "-c", program, "-o", obj]
    command += ["-I" + include for include in args.include]
    compiled = subprocess.run(command, capture_output=True, text=True)
    if compiled.returncode != 0:
        return ["%s: does not compile:\n%s" % (stem, compiled.stderr)], False
    dumped = subprocess.run([args.objdump, "-dr", "-C", "--no-show-raw-insn", obj],
                            capture_output=True, text=True, check=True)
    loops = {m.group("name") for m in map(FUNCTION_START.match, dumped.stdout.splitlines())
             if m and m.group("name").startswith(LOOP_NAMESPACE)}
    if not loops:
        return ["%s: no function in namespace codegen was found" % stem], False
    calls = [(loop, target) for loop, target in calls_out_of_loops(dumped.stdout)
             if not is_allowed(target)]
    bad = [(loop, target) for loop, target in calls
           if function_name(target) not in args.known]
    gone = sorted(set(args.known) - {function_name(target) for _, target in calls})
    if not bad and not gone:
        if args.known:
            return ["%s: only scans, memory functions and the known calls" % stem], True
        return ["%s: only scans and memory functions" % stem], True
    report = []
    if gone:
        report.append("%s: no longer calls, so drop from its known calls: %s"
                      % (stem, ", ".join(gone)))
    if bad:
        report.append("%s: calls what a hand-written loop would not:" % stem)
    seen = set()
    for loop, target in bad:
        if (loop, target) not in seen:
            seen.add((loop, target))
            report.append("  %s -> %s" % (without_clone(loop), target))
    return report, False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--level", required=True, help="O2 or O3")
    parser.add_argument("--include", action="append", default=[])
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--known", action="append", default=[],
                        help="a function the loop is known to call for now")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()

    passed = True
    with tempfile.TemporaryDirectory() as workdir, \
            concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        results = pool.map(lambda program: check(program, args, workdir), args.programs)
        print("%s -%s" % (os.path.basename(args.compiler), args.level))
        for report, ok in results:
            print("\n".join(report))
            passed = passed and ok
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
