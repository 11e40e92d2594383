"""Every kind of note, end to end: for each row of findings.tsv, tobrix-run on the case in
findings/ prints the note (with the file, line and column of what was typed) and the coverage
line, writes the same note to its JSON document, and with --strict of that kind prints the note
on stderr and exits 1, while --strict of another kind leaves the exit code at 0.

    findings_check.py TOBRIX_RUN"""

import csv
import json
import re
import subprocess
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
RUN = sys.argv.pop(1) if __name__ == "__main__" else "tobrix-run"
NOTE = re.compile(r"^(?P<file>[^:]+):(?P<line>\d+):(?P<column>\d+): (?P<kind>[a-z_]+): "
                  r"(?P<message>.*)$")


def rows():
    with open(HERE / "findings.tsv", newline="") as f:
        for row in csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE):
            if row and not row[0].startswith("#"):
                yield row


def run(*args):
    return subprocess.run([RUN, *args], cwd=HERE / "findings", capture_output=True, text=True)


def coverage_line(c):
    """The text line of a JSON coverage entry, written again from its lists (one data set)."""
    noun = c["family"].replace("pairs", "pair coefficients") if c["coefficients"] else c["family"]
    given = len(c["one_direction"]) + len(c["both_directions"])
    line = f"{c['block']}: {given} of {c['pairs']} {noun} given"
    if c["both_directions"]:
        line += f", {len(c['both_directions'])} of them in both directions"
    if c["not_given"]:
        value = c["not_given_value"]
        line += f"; {len(c['not_given'])} " + (
            f"at {'missing' if value is None else format(value, 'g')}" if c["not_given_alike"]
            else "not given")
    return line


class Findings(unittest.TestCase):
    def test_every_row(self):
        kinds = set()
        for name, note, coverage in rows():
            with self.subTest(case=name):
                m = NOTE.match(note)
                self.assertIsNotNone(m, note)
                self.assertEqual(m["file"], f"{name}.json")
                kinds.add(m["kind"])
                text = run(f"{name}.json")
                self.assertEqual(text.returncode, 0, text.stderr)
                lines = [l.strip() for l in text.stdout.splitlines()]
                self.assertIn(note, lines)
                if coverage:
                    self.assertIn(coverage, lines)
                doc = json.loads(run("--json", f"{name}.json").stdout)
                self.assertEqual(doc["format"], 1)
                found = [n for n in doc["notes"] if n["kind"] == m["kind"]]
                self.assertEqual(len(found), 1, found)
                self.assertEqual((found[0]["line"], found[0]["column"], found[0]["message"]),
                                 (int(m["line"]), int(m["column"]), m["message"]))
                if coverage:
                    self.assertIn(coverage, [coverage_line(c) for r in doc["routines"]
                                             for c in r["coverage"]])
                strict = run(f"--strict={m['kind']}", f"{name}.json")
                self.assertEqual(strict.returncode, 1)
                self.assertEqual(strict.stderr.splitlines(), [note])
                self.assertEqual(strict.stdout, text.stdout)
                other = "odd_charge" if m["kind"] != "odd_charge" else "conflict"
                self.assertEqual(run(f"--strict={other}", f"{name}.json").returncode, 0)
        self.assertEqual(kinds, {"typed_not_given", "marker_value", "conflict",
                                 "estimate_skipped", "never_read", "odd_charge"})

    def test_strict_alone_takes_every_kind_and_refuses_an_unknown_one(self):
        self.assertEqual(run("--strict", "odd_charge.json").returncode, 1)
        bad = run("--strict=conflict,colour", "odd_charge.json")
        self.assertEqual(bad.returncode, 2)
        self.assertEqual(bad.stderr, 'tobrix-run: --strict: unknown note kind "colour" (known: '
                         "all, typed_not_given, marker_value, conflict, estimate_skipped, "
                         "never_read, odd_charge)\n")

    def test_show_coverage_lists_each_pair_under_its_line(self):
        out = run("--show", "coverage", "never_read.json").stdout.splitlines()
        at = out.index("    GMELCM: 1 of 1 component pairs given")
        self.assertEqual(out[at + 1:at + 3],
                         ["      in one direction:",
                          "        H2O / MEOH  data set 1: 0.4; typed in this direction only, "
                          "at 5:23"])


if __name__ == "__main__":
    unittest.main()
