"""End-to-end tests of `tobrix-run check` over the small case tree in tests/check/cases.

Run by CTest as: /usr/bin/python3 check_test.py TOBRIX_RUN FAULTY_LIBRARY [TestClass...]
from the source tree's root."""

import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

from terminal import run_with_stderr_on_a_terminal

RUN = FAULTY = None
CASES = "tests/check/cases"
MISSING = CASES + "/missing.json"  # never exists: the unreadable path
CLEAN = [CASES + "/clean/symmetric.json", CASES + "/clean/vaq003_defaults.json"]
WARNED = [CASES + "/warnings/asymmetric.json", CASES + "/warnings/brine, strong & <mixed>.json"]
REFUSED = CASES + "/refused.json"
ALL = sorted(CLEAN + WARNED + [REFUSED, MISSING])
# Issued warnings per case (the brine case's gate holds back a third).
WARNINGS = {WARNED[0]: 1, WARNED[1]: 2}


def check(*args, stdin=None):
    # Bytes, so that line ends arrive as written (CSV ends its lines in CRLF).
    p = subprocess.run([RUN, "check", *args], input=stdin and stdin.encode(),
                       capture_output=True, timeout=120)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def case_lines(out):
    """The text view's case lines, without their FAIL markers: no finding or summary lines."""
    lines = []
    for l in out.splitlines():
        if l.startswith("  ") or re.match(r"(checked \d|FAIL \d+ of|passed: )", l):
            continue
        lines.append(l[5:] if l.startswith("FAIL ") else l)
    return lines


def write(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write(text)
    return path


class Formats(unittest.TestCase):
    """Each format parses, holds every path exactly once, and agrees with the others."""

    def test_text(self):
        rc, out, err = check(CASES, MISSING)
        self.assertEqual(rc, 2, err)
        lines = case_lines(out)
        self.assertEqual([l.split(": ")[0] for l in lines], ALL)
        self.assertRegex(out.splitlines()[-2], r"^checked 6 cases in [0-9.]+ s: 2 with warnings, "
                         r"1 refused, 1 unreadable; 3 warnings, 8 values changed$")
        by_path = dict(l.split(": ", 1) for l in lines)
        self.assertEqual(by_path[MISSING],
                         "unreadable: cannot read the case file: No such file or directory")
        self.assertTrue(by_path[REFUSED].startswith("refused: 2:53: $.components[1].id: duplicate"))
        self.assertEqual(by_path[WARNED[1]], "GM081: 2 warnings (GM081 1, 2; 1 more not issued), "
                         "4 values changed, 1 pair mirrored")
        self.assertEqual(by_path[CLEAN[0]], "GM081: no warnings, 0 values changed")

    def test_json(self):
        rc, out, _ = check("--format", "json", CASES, MISSING)
        self.assertEqual(rc, 2)
        doc = json.loads(out)
        self.assertEqual(doc["format"], 1)
        self.assertEqual([c["path"] for c in doc["cases"]], ALL)
        outcomes = {c["path"]: c["outcome"] for c in doc["cases"]}
        self.assertEqual(outcomes[MISSING], "unreadable")
        self.assertEqual(outcomes[REFUSED], "refused")
        self.assertEqual(doc["summary"]["exit_code"], 2)
        for c in doc["cases"]:
            if c["outcome"] != "checked":
                self.assertIsNone(c["result"])
                continue
            issued = sum(w["issued"] for r in c["result"]["routines"] for w in r["warnings"])
            self.assertEqual(c["warnings"], issued)
            self.assertEqual(c["warnings"], WARNINGS.get(c["path"], 0))

    def test_json_results_are_those_of_a_single_run(self):
        _, out, _ = check("--format", "json", CASES)
        for c in json.loads(out)["cases"]:
            if c["outcome"] != "checked":
                continue
            single = subprocess.run([RUN, "--json", c["path"]], capture_output=True, text=True,
                                    check=True)
            for r in c["result"]["routines"]:
                for w in r["warnings"]:
                    self.assertIs(w.pop("allowed"), False)
            self.assertEqual(c["result"], json.loads(single.stdout), c["path"])

    def test_junit(self):
        rc, out, _ = check("--format", "junit", CASES, MISSING)
        self.assertEqual(rc, 2)
        root = ET.fromstring(out)
        suite = root.find("testsuite")
        cases = suite.findall("testcase")
        self.assertEqual([c.get("file") for c in cases], ALL)
        self.assertEqual((suite.get("tests"), suite.get("failures"), suite.get("errors")),
                         ("6", "2", "2"))
        by_name = {c.get("file"): c for c in cases}
        for path in CLEAN:  # notes, if any, go to system-out
            self.assertEqual([e.tag for e in by_name[path] if e.tag != "system-out"], [])
        for path in (REFUSED, MISSING):
            self.assertEqual([e.tag for e in by_name[path]], ["error"])
        failure = by_name[WARNED[1]].find("failure")
        self.assertEqual(failure.get("message"), "GM081 1 GMELCM H2O / NA+, data set 1; "
                         "GM081 2 GMELCM H2O / NA+, data set 1")
        self.assertIn('"H2O     "-"NA+     "= -0.100\n', failure.text)
        self.assertIn(WARNED[1] + ":12:20: GM081 2: GMELCM H2O / NA+, data set 1: the two "
                      "directions differ: -0.1 and 0.45:\n", failure.text)

    def test_csv_warning_rows(self):
        rc, out, _ = check("--format", "csv", CASES, MISSING)
        self.assertEqual(rc, 2)
        self.assertTrue(out.endswith("\r\n"))
        rows = list(csv.DictReader(io.StringIO(out, newline="")))
        self.assertEqual(len(rows), out.count("\r\n") - 1)  # CRLF ends rows, LF breaks lines
        per_case = {}
        for r in rows:
            per_case[r["case"]] = per_case.get(r["case"], 0) + 1
        self.assertEqual(per_case, {**WARNINGS, REFUSED: 1, MISSING: 1})
        negative = next(r for r in rows if r["case"] == WARNED[1] and r["number"] == "1")
        self.assertEqual(
            {k: negative[k] for k in ("routine", "block", "data_set", "sides", "given_first",
                                      "given_second", "kept", "provenance", "allowed")},
            {"routine": "TOBRIX_GM081", "block": "GMELCM", "data_set": "1", "sides": "H2O / NA+",
             "given_first": "-0.1", "given_second": "0.45", "kept": "-0.1",
             "provenance": "this_direction", "allowed": "no"})
        self.assertEqual(negative["message"].splitlines()[1], '      "H2O     "-"NA+     "= -0.100')
        refused = next(r for r in rows if r["case"] == REFUSED)
        self.assertEqual(refused["outcome"], "refused")
        self.assertTrue(refused["message"].startswith(REFUSED + ":2:53: $.components[1].id"))

    def test_csv_pair_rows_match_the_json_pairs(self):
        _, out, _ = check("--format", "csv", "--rows", "pairs", *CLEAN, *WARNED)
        rows = list(csv.DictReader(io.StringIO(out, newline="")))
        _, doc, _ = check("--format", "json", *CLEAN, *WARNED)
        expected = []
        for c in json.loads(doc)["cases"]:
            for r in c["result"]["routines"]:
                for p in r["pairs"]:
                    expected.append((c["path"], r["routine"], p["block"], p["provenance"]))
        self.assertEqual([(r["case"], r["routine"], r["block"], r["provenance"]) for r in rows],
                         expected)
        self.assertIn("other_direction", {r["provenance"] for r in rows})


class ExitCodes(unittest.TestCase):
    """--fail-on and --allow outcomes, and bad command lines."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.allow_all = write(cls.tmp, "all.allow",
                              "# every warning of the warned cases\n"
                              "GM081 4 H2O / (NA+ CL-)\n"
                              "TOBRIX_GM081  1  H2O  /  NA+   # blanks do not matter\n"
                              "GM081 2 *\n")
        cls.allow_some = write(cls.tmp, "some.allow", "GM081 4 H2O / (NA+ CL-)\n")
        cls.allow_stale = write(cls.tmp, "stale.allow",
                                "GM081 4 H2O / (NA+ CL-)\nGM051E 8 *\n\nGM081 6 *\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_outcomes(self):
        table = [
            # (arguments, exit code)
            ([*CLEAN], 0),
            ([*CLEAN, *WARNED], 1),
            ([*CLEAN, *WARNED, "--fail-on", "never"], 0),
            ([*CLEAN, *WARNED, "--fail-on", "refused"], 0),
            ([*CLEAN, *WARNED, REFUSED, "--fail-on", "refused"], 2),
            ([CLEAN[0], "--fail-on", "changes"], 0),
            ([*CLEAN, "--fail-on", "changes"], 1),
            ([*WARNED, "--fail-on", "changes,warnings", "--allow", "ALL"], 1),
            ([CLEAN[0], WARNED[0], "--fail-on", "warnings", "--fail-on", "changes",
              "--allow", "SOME"], 1),
            ([*CLEAN, *WARNED, REFUSED], 2),
            ([*CLEAN, MISSING], 2),
            ([*CLEAN, REFUSED, MISSING, "--fail-on", "never"], 0),
            ([*CLEAN, *WARNED, "--allow", "ALL"], 0),
            ([*CLEAN, *WARNED, "--allow", "SOME"], 1),
            ([WARNED[0], "--allow", "SOME"], 0),
            ([*WARNED, "--gate", "no"], 0),
        ]
        for args, code in table:
            args = [{"ALL": self.allow_all, "SOME": self.allow_some}.get(a, a) for a in args]
            with self.subTest(args=args):
                rc, out, err = check(*args)
                self.assertEqual(rc, code, out + err)
                self.assertEqual(err, "")

    def test_allow_marks_new_warnings_and_lines_that_allowed_nothing(self):
        rc, out, _ = check(*WARNED, "--allow", self.allow_stale)
        self.assertEqual(rc, 1)
        lines = case_lines(out)
        self.assertEqual(lines[0], WARNED[0] + ": GM081: 1 warning, all allowed (GM081 4), "
                         "1 value changed")
        self.assertIn(": GM081: 2 warnings, 2 new (GM081 1 (new), 2 (new); 1 more not issued)",
                      lines[1])
        tail = out.splitlines()[-3:]
        self.assertIn("(1 with new ones)", tail[0])
        self.assertEqual(tail[2], self.allow_stale + ": allowed nothing: lines 2, 4")

    def test_bad_command_lines(self):
        bad_allow = write(self.tmp, "bad.allow", "# ok\nGM081 4 *\nGM081 nine *\n")
        table = [
            (["--allow", bad_allow, *CLEAN], 2,
             bad_allow + ':3:7: "nine" is not a message number 1 to 8'),
            (["--allow", self.tmp + "/none.allow", *CLEAN], 2,
             self.tmp + "/none.allow: cannot read the allow file: No such file or directory"),
            (["--allow", write(self.tmp, "r.allow", "GM99 1 *\n"), *CLEAN], 2,
             'r.allow:1:1: unknown routine "GM99"'),
            (["--allow", write(self.tmp, "p.allow", "GM081 1\n"), *CLEAN], 2,
             "p.allow:1:8: a pair (such as H2O / (NA+ CL-)) or * must follow the number"),
            (["--fail-on", "sometimes", *CLEAN], 2,
             '--fail-on: "sometimes" is not one of warnings, changes, notes, refused, never'),
            (["--fail-on", "never,warnings", *CLEAN], 2, "never cannot be combined"),
            (["--rows", "pairs", *CLEAN], 2, "--rows: only the csv format has rows"),
            (["--gate", "1,x", *CLEAN], 2, "--gate"),
            (["-j", "0", *CLEAN], 2, "-j: expected a whole number from 1 to 1024"),
            ([], 2, "PATH: give at least one case file or directory"),
            (["--library", "./libnone.so", *CLEAN], 3, "cannot load ./libnone.so"),
        ]
        for args, code, message in table:
            with self.subTest(args=args):
                rc, out, err = check(*args)
                self.assertEqual(rc, code, out + err)
                self.assertEqual(out, "")
                self.assertIn(message, err)
                self.assertEqual(len(err.splitlines()), 1, err)


class Paths(unittest.TestCase):
    """Directories, lists on standard input, and a stable order whatever the parallelism."""

    def test_standard_input_lists_paths(self):
        listed = "\n".join([WARNED[1], CASES + "/clean", "", MISSING]) + "\n"
        rc, out, _ = check("-", WARNED[0], stdin=listed)
        self.assertEqual(rc, 2)
        self.assertEqual([l.split(": ")[0] for l in case_lines(out)],
                         sorted(CLEAN + WARNED + [MISSING]))

    def test_each_path_once(self):
        _, out, _ = check(CASES, CLEAN[0], "./" + CLEAN[0], CASES + "/clean/")
        self.assertEqual([l.split(": ")[0] for l in case_lines(out)],
                         sorted(CLEAN + WARNED + [REFUSED]))

    def test_stable_order_under_parallel_runs(self):
        with tempfile.TemporaryDirectory() as tmp:
            sources = CLEAN + WARNED + [REFUSED]
            for k in range(60):
                sub = os.path.join(tmp, "set%02d" % (k % 7))
                os.makedirs(sub, exist_ok=True)
                shutil.copy(sources[k % len(sources)], os.path.join(sub, "case%02d.json" % k))
            strip = lambda s: re.sub(r'"?(seconds|time)"?[=:] ?"?[0-9.e-]+"?', "", s)
            strip_text = lambda s: re.sub(r" in [0-9.]+ s:", "", s)
            for fmt in ("text", "json", "junit", "csv"):
                with self.subTest(format=fmt):
                    outs = [check("--format", fmt, "-j", j, tmp)[1] for j in ("1", "4", "16")]
                    outs = [strip_text(strip(o)) for o in outs]
                    self.assertEqual(outs[0], outs[1])
                    self.assertEqual(outs[0], outs[2])
            lines = case_lines(check("-j", "16", tmp)[1])
            self.assertEqual(len(lines), 60)
            self.assertEqual([l.split(": ")[0] for l in lines],
                             sorted(l.split(": ")[0] for l in lines))


class Progress(unittest.TestCase):
    """A progress line on standard error when it is a terminal, cleared at the end; the report
    on standard output is the same either way."""

    def test_progress_on_a_terminal(self):
        p, seen = run_with_stderr_on_a_terminal([RUN, "check", "-j", "1", *CLEAN, *WARNED])
        self.assertEqual(p.returncode, 1)
        self.assertRegex(seen, rb"^\rtobrix-run check: [0-3] of 4 cases, [0-9.]+ s elapsed"
                         rb"(, about [0-9]+ s left)?\x1b\[K")
        self.assertRegex(seen, rb"\rtobrix-run check: 4 of 4 cases, [0-9.]+ s elapsed\x1b\[K"
                         rb"\r\x1b\[K$")
        plain = check("-j", "1", *CLEAN, *WARNED)
        strip = lambda s: re.sub(r" in [0-9.]+ s:", "", s)
        self.assertEqual(strip(p.stdout.decode()), strip(plain[1]))
        self.assertEqual(plain[2], "")


class Faults(unittest.TestCase):
    """A case that hangs is stopped at its time limit and one that crashes is reported; the
    others still run."""

    def test_timeout_and_crash(self):
        # At -j 1 one worker meets the crash and both hangs in turn and must outlive them all.
        for jobs in ("1", "2"):
            with self.subTest(jobs=jobs):
                started = time.monotonic()
                rc, out, err = check("--library", FAULTY, "--timeout", "1", "-j", jobs,
                                     "tests/check/faults", CLEAN[1])
                self.assertLess(time.monotonic() - started, 30)
                self.assertEqual(rc, 2, err)
                lines = case_lines(out) + out.splitlines()[-2:]
                self.assertEqual(lines[0], "tests/check/cases/clean/vaq003_defaults.json: "
                                 "timeout: ran longer than 1 s and was stopped")
                self.assertEqual(lines[1], "tests/check/faults/crashes.json: crashed: the run "
                                 "crashed: signal 6 (Aborted)")
                self.assertEqual(lines[2], "tests/check/faults/hangs.json: timeout: "
                                 "ran longer than 1 s and was stopped")
                self.assertRegex(lines[3], r", 1 crashed, 2 timed out;")
        rc, out, _ = check("--library", FAULTY, "--timeout", "0.5", "--format", "junit",
                           "tests/check/faults")
        errors = [c.find("error").get("type") for c in ET.fromstring(out).iter("testcase")]
        self.assertEqual(errors, ["crashed", "timeout"])


class Examples(unittest.TestCase):
    """The shipped examples draw warnings; the allow file of them turns the check green, and a
    new warning turns it red again."""

    def test_examples(self):
        rc, out, _ = check("examples")
        self.assertEqual(rc, 1)
        cases = sum(f.endswith(".json") for _, _, files in os.walk("examples") for f in files)
        self.assertEqual(len(case_lines(out)), cases)
        rc, out, _ = check("--allow", "tests/check/examples.allow", "examples")
        self.assertEqual(rc, 0, out)
        with tempfile.TemporaryDirectory() as tmp:
            shutil.copytree("examples", tmp + "/examples")
            shutil.copy(WARNED[0], tmp + "/examples/new.json")
            rc, out, _ = check("--allow", "tests/check/examples.allow", tmp + "/examples")
            self.assertEqual(rc, 1)
            self.assertIn("/examples/new.json: GM081: 1 warning, 1 new (GM081 4 (new))", out)


if __name__ == "__main__":
    RUN, FAULTY = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
