"""Every kind of note, end to end: for each row of findings.tsv, tobrix-run on the case in
findings/ prints the note (with the file, line and column of what was typed) and the coverage
line, writes the same note to its JSON document, and with --strict of that kind prints the note
on stderr and exits 1, while --strict of another kind leaves the exit code at 0. For each row of
typed_locations.tsv, a value of a second data set is found at its own line and column.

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


def rows(table="findings.tsv"):
    with open(HERE / table, newline="") as f:
        for row in csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE):
            if row and not row[0].startswith("#"):
                yield row


def run(*args):
    return subprocess.run([RUN, *args], cwd=HERE / "findings", capture_output=True, text=True)


def label(e):
    """"GM18_PAIR_189 coefficient 3" and "H2O / (NA+ CL-)": an element as the reports name it."""
    block = e["block"]
    if block == "NRTL" and e.get("field"):
        block = f"NRTL({e['field']})"
    if e.get("coefficient"):
        block += f" coefficient {e['coefficient']}"
    sides = " / ".join(f"({' '.join(s)})" if len(s) > 1 else s[0] for s in e["sides"])
    return block, sides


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

    def test_typed_locations_of_a_second_data_set(self):
        """Every form with data sets: the value a case gives for data set 2 is found at its own
        line and column, by the JSON document, the coverage listing and check's spots."""
        docs, listings, spots = {}, {}, {}
        for name, shows, routine, block, sides, data_set, direction, where in rows(
                "typed_locations.tsv"):
            with self.subTest(case=name, block=block, sides=sides, shows=shows):
                if name not in docs:
                    docs[name] = json.loads(run("--json", name).stdout)
                    listings[name] = run("--show", "coverage", name).stdout.splitlines()
                    spots[name] = run("check", "--no-progress", "--fail-on", "changes",
                                      "--format", "github", name).stdout
                [rr] = [r for r in docs[name]["routines"] if r["routine"] == "TOBRIX_" + routine]
                line, column = map(int, where.split(":"))
                subject = f"{block} {sides}, data set {data_set}"
                if shows == "pair":
                    [pair] = [p for p in rr["pairs"] if label(p) == (block, sides)
                              and p["data_set"] == int(data_set)]
                    typed = pair["typed"][int(direction) - 1]
                    self.assertEqual((typed["line"], typed["column"]), (line, column))
                    coefficient = block.partition(" ")[2]  # listed after the sides
                    listed = f"{sides}  {coefficient + '  ' if coefficient else ''}data set {data_set}:"
                    self.assertTrue(any(l.strip().startswith(listed) and where in l
                                        for l in listings[name]), where)
                    continue
                if shows == "change":
                    [change] = [c for c in rr["changes"] if c.get("element")
                                and label(c["element"]) == (block, sides)
                                and c["element"]["data_set"] == int(data_set)]
                    typed = change["typed"]
                    self.assertEqual((typed["line"], typed["column"]), (line, column))
                self.assertIn(f"::error file={name},line={line},col={column},title={routine} "
                              f"changed changed-value::{routine} changed: {subject}: ",
                              spots[name])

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
