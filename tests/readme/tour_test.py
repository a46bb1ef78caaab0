#!/usr/bin/env python3
"""The tour checker's own test.

    tour_test.py BROKEN_TOUR_PROGRAM

BROKEN_TOUR_PROGRAM is the program tour.py made from BrokenTour.md: each of
its broken promises must be reported by its line, and the block must fail.
Marks and comments that break the conventions must be refused with a
message naming the fault.
"""

import os
import subprocess
import sys
import unittest

import tour

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = None


def readme(body):
    """A document with the checked sections, the tour holding `body`."""
    return "## Coming from `std::string_view`\n\n## A short tour\n\n" + body


class RefusedMarks(unittest.TestCase):
    CASES = [
        ("    int x = 0;\n", "needs a mark"),
        ("<!-- tour: a -->\n\n    f();   // 7 fields\n", "begins like a value"),
        ("<!-- tour: a -->\n\n    int x =\n        1;   // 1\n", "starts on its line"),
        ("<!-- tour: a -->\n\n    // 7\n", "needs a statement on its line"),
        ("<!-- tour: a after=b -->\n\n    f();\n", "no earlier block"),
        ("<!-- tour: a fast -->\n\n    f();\n", "unknown option"),
    ]

    def test_each_broken_mark_or_comment_is_refused(self):
        for body, message in self.CASES:
            with self.subTest(message=message):
                with self.assertRaises(tour.ReadmeError) as caught:
                    tour.read_blocks(readme(body))
                self.assertIn(message, str(caught.exception))

    def test_a_missing_section_is_refused(self):
        with self.assertRaises(tour.ReadmeError) as caught:
            tour.read_blocks("## A short tour\n")
        self.assertIn("no section", str(caught.exception))


class BrokenPromises(unittest.TestCase):
    # What each broken promise reports, by a piece of its line.
    EXPECTED = [
        ('// "kez"', 'key gives "key"; the comment says "kez"'),
        ("// 7", "text.getLength() gives 6; the comment says 7"),
        ("// false", 'text.ifNext("=") gives true; the comment says false'),
        ("// 'w'", "text.charAt(0) gives 'v'; the comment says 'w'"),
        ("// prints valu", 'the statement prints "value"; the comment says "valu"'),
        ('// like "1797', 'logged gives "1797845208.378832249 [28584][INFO]  :loaded 3 '
                         'records\\n", unlike the comment\'s "1797845208.378832249 '
                         '[28584][INFO]  :loaded 4 records\\n"'),
        ('// like "loaded', 'a like string is a log line: time stamp, thread id, '
                           'then the rest; the comment\'s "loaded" is none'),
        ("// 0", "this check was never reached"),
        ("<!-- tour: broken", 'the block without input.txt threw brindle::Exception '
                              '"Error opening file input.txt."'),
    ]

    def line_of(self, piece):
        with open(os.path.join(HERE, "BrokenTour.md"), encoding="utf-8") as document:
            lines = document.read().split("\n")
        found = [number for number, text in enumerate(lines, 1) if piece in text]
        self.assertEqual(len(found), 1, piece)
        # A block's faults name the line where the block starts.
        return found[0] + (2 if piece.startswith("<!--") else 0)

    def test_every_broken_promise_is_reported_and_nothing_else(self):
        run = subprocess.run([PROGRAM, "broken"], capture_output=True, text=True,
                             timeout=60, check=False)
        expected = [f"BrokenTour.md:{self.line_of(piece)}: {message}"
                    for piece, message in self.EXPECTED]
        self.assertEqual(sorted(run.stderr.splitlines()), sorted(expected))
        self.assertEqual(run.returncode, 1)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: tour_test.py BROKEN_TOUR_PROGRAM")
    PROGRAM = sys.argv.pop()
    unittest.main()
