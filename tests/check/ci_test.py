"""End-to-end tests of what `tobrix-run check` gives a CI system: findings at the line with the
allow line that accepts them, the github, gitlab and sarif formats and --output files, JUnit that
names what failed (read with junitparser), the allow file's globs and component IDs, and the
command line's errors, environment and help.

Run by CTest as: /usr/bin/python3 ci_test.py TOBRIX_RUN [TestClass...] from the source tree's
root. The SarifValidation class also needs NPM_DIR, a private directory for the validator:
/usr/bin/python3 ci_test.py TOBRIX_RUN NPM_DIR SarifValidation"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from terminal import run_with_stderr_on_a_terminal

RUN = NPM_DIR = None
CASES = "tests/check/cases"
ASYM = CASES + "/warnings/asymmetric.json"
BRINE = CASES + "/warnings/brine, strong & <mixed>.json"
CLEAN = CASES + "/clean/symmetric.json"
REFUSED = CASES + "/refused.json"

# The lines the cases above give, as every table below expects them.
ASYM_FINDING = (ASYM + ":10:50: GM081 4: GMELCN H2O / (NA+ CL-), data set 1: the two directions "
                "differ: 0.25 and 0.35")
BRINE_1 = BRINE + ":12:20: GM081 1: GMELCM H2O / NA+, data set 1: value below 0: -0.1"
BRINE_2 = (BRINE + ":12:20: GM081 2: GMELCM H2O / NA+, data set 1: the two directions differ: "
           "-0.1 and 0.45")
ASYM_LINE = ASYM + ": GM081: 1 warning (GM081 4), 1 value changed"
BRINE_LINE = (BRINE + ": GM081: 2 warnings (GM081 1, 2; 1 more not issued), 4 values changed, "
              "1 pair mirrored")
REFUSED_ERROR = '2:53: $.components[1].id: duplicate component ID "H2O" (also at $.components[0])'


def check(*args, env=None, stdin=None):
    e = dict(os.environ)
    for k in ("NO_COLOR", "TOBRIX_LIBRARY"):
        e.pop(k, None)
    e.update(env or {})
    p = subprocess.run([RUN, "check", *args], input=stdin, capture_output=True, text=True,
                       env=e, timeout=120)
    return p.returncode, p.stdout, p.stderr


def timeless(text):
    return re.sub(r'( in )[0-9.]+( s:)|(time=")[0-9.]+(")', r"\1\3T\2\4", text)


def write(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write(text)
    return path


class TextView(unittest.TestCase):
    """A failing case starts with FAIL and lists each finding at its place with the allow line
    that would accept it; the summary counts failing cases by reason; --quiet keeps only those;
    colour only where asked for."""

    def test_exact_output(self):
        summary = "checked {} in T s: {}\n"
        table = [
            # (arguments, environment, exit code, standard output)
            ([CLEAN, ASYM], {}, 1,
             CLEAN + ": GM081: no warnings, 0 values changed\n"
             "FAIL " + ASYM_LINE + "\n"
             "  " + ASYM_FINDING + "; allow: " + ASYM + ": GM081 4 H2O / (NA+ CL-)\n" +
             summary.format("2 cases", "1 with warnings, 0 refused, 0 unreadable; 1 warning, "
                            "1 value changed") +
             "FAIL 1 of 2 cases: 1 with warnings\n"),
            (["-q", CLEAN, BRINE, REFUSED], {}, 2,
             "FAIL " + REFUSED + ": refused: " + REFUSED_ERROR + "\n"
             "FAIL " + BRINE_LINE + "\n"
             "  " + BRINE_1 + "; allow: " + BRINE + ": GM081 1 H2O / NA+\n"
             "  " + BRINE_2 + "; allow: " + BRINE + ": GM081 2 H2O / NA+\n" +
             summary.format("3 cases", "1 with warnings, 1 refused, 0 unreadable; 2 warnings, "
                            "4 values changed") +
             "FAIL 2 of 3 cases: 1 with warnings, 1 refused\n"),
            # --fail-on changes lists the changed values; warnings then fail nothing.
            (["--quiet", "--fail-on", "changes", CLEAN, ASYM], {}, 1,
             "FAIL " + ASYM_LINE + "\n"
             "  " + ASYM + ":11:50: GM081 changed: GMELCN (NA+ CL-) / H2O, data set 1: 0.35 -> "
             "0.25 (taken from the other direction)\n" +
             summary.format("2 cases", "1 with warnings, 0 refused, 0 unreadable; 1 warning, "
                            "1 value changed") +
             "FAIL 1 of 2 cases: 1 with changed values\n"),
            (["-q", "--fail-on", "notes", "examples/water_methanol_salts.json"], {}, 1,
             "FAIL examples/water_methanol_salts.json: GM081, VAQ003: 3 warnings (GM081 3, 4, "
             "6), 8 values changed, 2 pairs mirrored\n"
             "  examples/water_methanol_salts.json:21:50: GM081 typed_not_given: GMELCN H2O / "
             "(NA+ CL-) data set 1: the typed 0.2 counts as not given (in GMELCN a value within "
             "the tolerance of 0.2 is not given), so GM081 replaced it with 0.1 (taken from the "
             "other direction); allow: examples/water_methanol_salts.json: GM081 typed_not_given "
             "H2O / (NA+ CL-)\n" +
             summary.format("1 case", "1 with warnings, 0 refused, 0 unreadable; 3 warnings, "
                            "8 values changed") +
             "FAIL 1 of 1 case: 1 with notes not allowed\n"),
            (["-q", "--fail-on", "never", BRINE, REFUSED], {}, 0,
             REFUSED + ": refused: " + REFUSED_ERROR + "\n" +
             summary.format("2 cases", "1 with warnings, 1 refused, 0 unreadable; 2 warnings, "
                            "4 values changed") +
             "passed: no case failed the check\n"),
            (["--color", "always", "-q", ASYM], {"NO_COLOR": "1"}, 1,
             "\x1b[1;31mFAIL\x1b[0m " + ASYM_LINE + "\n"
             "  " + ASYM_FINDING.replace("GM081 4:", "\x1b[1;33mGM081 4\x1b[0m:") +
             "; allow: " + ASYM + ": GM081 4 H2O / (NA+ CL-)\n" +
             summary.format("1 case", "1 with warnings, 0 refused, 0 unreadable; 1 warning, "
                            "1 value changed") +
             "\x1b[1;31mFAIL\x1b[0m 1 of 1 case: 1 with warnings\n"),
        ]
        for args, env, code, out in table:
            with self.subTest(args=args):
                rc, got, err = check(*args, env=env)
                self.assertEqual((rc, timeless(got), err), (code, out, ""))

    def test_the_allow_line_shown_allows_the_finding(self):
        # Warnings, and with --fail-on notes the engine's notes, named like message numbers.
        for args, count in [([BRINE], 2), (["--fail-on", "warnings,notes", "examples"], 13)]:
            with self.subTest(args=args):
                rc, out, _ = check("-q", *args)
                self.assertEqual(rc, 1)
                entries = [l.split("; allow: ", 1)[1] for l in out.splitlines()
                           if "; allow: " in l]
                self.assertEqual(len(entries), count)
                with tempfile.TemporaryDirectory() as tmp:
                    allow = write(tmp, "shown.allow", "\n".join(entries) + "\n")
                    rc, out, err = check("--allow", allow, *args)
                    self.assertEqual((rc, err), (0, ""), out)

    def test_colour_on_a_terminal_only_when_wanted(self):
        # Standard output is a pipe here: auto gives none, always gives it, NO_COLOR leaves
        # always alone.
        for args, env, coloured in [([], {}, False), (["--color", "always"], {}, True),
                                    (["--color", "never"], {}, False),
                                    (["--color", "always"], {"NO_COLOR": "1"}, True)]:
            with self.subTest(args=args, env=env):
                _, out, _ = check(*args, ASYM, env=env)
                self.assertEqual("\x1b[" in out, coloured)


class MachineFormats(unittest.TestCase):
    """github, gitlab and sarif name every finding at its file, line and column; --output writes
    them to files while the console keeps the text view."""

    def test_github_commands(self):
        rc, out, _ = check("--format", "github", ASYM, REFUSED, CLEAN)
        self.assertEqual(rc, 2)
        self.assertEqual(out, (
            "::error file=" + REFUSED + ",line=2,col=53,title=tobrix-run check%3A refused::"
            + REFUSED_ERROR[6:] + "\n"
            "::error file=" + ASYM + ",line=10,col=50,title=GM081 4 asymmetric-molecule-"
            "electrolyte::" + ASYM_FINDING.split(":10:50: ")[1] +
            "%0A      ELECTROLYTE NRTL MODEL GMELCN PAIR PARAMETER FOR MOLECULE-ELECTROLYTE"
            '%0A      PAIR: "H2O     "-(NA+      CL-     ) NOT SYMMETRIC (DATA SET   1)'
            "%0A      VALUE ASSUMED =  0.250\n"))
        # Property values escape what would end them; allowed findings are notices.
        with tempfile.TemporaryDirectory() as tmp:
            allow = write(tmp, "a.allow", "GM081 1 *\n")
            _, out, _ = check("--format", "github", "--allow", allow, BRINE)
        heads = [l.split("::")[1] for l in out.splitlines()]
        self.assertEqual(heads, [
            "notice file=tests/check/cases/warnings/brine%2C strong & <mixed>.json,line=12,col=20,"
            "title=GM081 1 negative-component-pair",
            "error file=tests/check/cases/warnings/brine%2C strong & <mixed>.json,line=12,col=20,"
            "title=GM081 2 asymmetric-component-pair"])
        self.assertIn("%0Aallowed by " + allow + " line 1", out.splitlines()[0])

    def test_gitlab_code_quality(self):
        rc, out, _ = check("--format", "gitlab", CLEAN, ASYM, REFUSED)
        self.assertEqual(rc, 2)
        issues = json.loads(out)
        for i in issues:
            self.assertRegex(i.pop("fingerprint"), r"^[0-9a-f]{32}$")
        self.assertEqual(issues, [
            {"description": REFUSED + ":" + REFUSED_ERROR, "check_name": "refused",
             "severity": "critical", "location": {"path": REFUSED, "lines": {"begin": 2}}},
            {"description": ASYM_FINDING.split(":10:50: ")[1],
             "check_name": "asymmetric-molecule-electrolyte", "severity": "major",
             "location": {"path": ASYM, "lines": {"begin": 10}}}])
        # Stable: the same in another run, apart for two findings alike, empty with no finding.
        again = json.loads(check("--format", "gitlab", "-j", "1", ASYM, BRINE)[1])
        prints = [i["fingerprint"] for i in again]
        self.assertEqual(prints[0], json.loads(out)[1]["fingerprint"])
        self.assertEqual(len(set(prints)), 3)
        self.assertEqual(json.loads(check("--format", "gitlab", CLEAN)[1]), [])

    def test_sarif_log(self):
        rc, out, _ = check("--format", "sarif", ASYM, REFUSED, CLEAN)
        self.assertEqual(rc, 2)
        log = json.loads(out)
        self.assertEqual(log["version"], "2.1.0")
        run = log["runs"][0]
        driver = run["tool"]["driver"]
        self.assertEqual(driver["name"], "tobrix-run")
        self.assertTrue(driver["informationUri"].startswith("https://"))
        self.assertEqual([r["id"] for r in driver["rules"]],
                         ["message-%d" % n for n in range(1, 9)] +
                         ["note-" + k for k in ("typed_not_given", "marker_value", "conflict",
                                                "estimate_skipped", "never_read", "odd_charge")] +
                         ["changed-value"])
        [result] = run["results"]
        self.assertEqual(result["ruleId"], "message-4")
        self.assertEqual(driver["rules"][result["ruleIndex"]]["id"], "message-4")
        self.assertEqual(result["level"], "error")
        self.assertEqual(result["message"]["text"], ASYM_FINDING.split(":10:50: ")[1] + ".")
        self.assertEqual(result["locations"][0]["physicalLocation"],
                         {"artifactLocation": {"uri": ASYM, "uriBaseId": "SRCROOT"},
                          "region": {"startLine": 10, "startColumn": 50}})
        [note] = run["invocations"][0]["toolExecutionNotifications"]
        self.assertEqual(note["locations"][0]["physicalLocation"]["region"],
                         {"startLine": 2, "startColumn": 53})
        self.assertFalse(run["invocations"][0]["executionSuccessful"])
        self.assertEqual(run["originalUriBaseIds"]["SRCROOT"]["uri"],
                         "file://" + os.getcwd() + "/")

    def test_outputs_beside_the_console(self):
        with tempfile.TemporaryDirectory() as tmp:
            files = {f: os.path.join(tmp, "report." + f) for f in ("sarif", "junit", "gitlab")}
            args = []
            for f, path in files.items():
                args += ["--format", f, "--output", path]
            rc, out, err = check(*args, CLEAN, ASYM)
            self.assertEqual((rc, err), (1, ""))
            # The console keeps the text view; each file is what that format alone prints.
            self.assertEqual(timeless(out), timeless(check(CLEAN, ASYM)[1]))
            for f, path in files.items():
                with open(path) as written:
                    alone = check("--format", f, CLEAN, ASYM)[1]
                    self.assertEqual(timeless(written.read()), timeless(alone), f)
            # The last --format without --output is the console's.
            rc, out, _ = check("--format", "csv", "--output", files["junit"], "--format",
                               "github", ASYM)
            self.assertTrue(out.startswith("::error file=" + ASYM), out)

    def test_output_errors(self):
        with tempfile.TemporaryDirectory() as tmp:
            table = [
                (["--output", tmp + "/x"], "tobrix-run: --output: say which format goes to " +
                 tmp + "/x with --format FORMAT before it\n"),
                (["--format", "json", "--format", "csv"],
                 'tobrix-run: --format: "json" has no --output FILE after it; only the last '
                 "--format may go to standard output\n"),
            ]
            for args, err in table:
                with self.subTest(args=args):
                    self.assertEqual(check(*args, ASYM), (2, "", err))
            os.mkdir(tmp + "/dir")
            rc, out, err = check("--format", "sarif", "--output", tmp + "/dir", ASYM)
            self.assertEqual(rc, 2)
            self.assertTrue(out.startswith("FAIL "))
            self.assertRegex(err, r"^tobrix-run: --output .*/dir: cannot write: .*\n$")


class Junit(unittest.TestCase):
    """JUnit read as CI systems read it: junitparser."""

    def test_junit_names_what_failed(self):
        import junitparser
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "check.xml")
            rc, _, _ = check("--format", "junit", "--output", path, "--fail-on",
                             "warnings,changes", CLEAN, ASYM, BRINE, REFUSED)
            self.assertEqual(rc, 2)
            xml = junitparser.JUnitXml.fromfile(path)
        [suite] = list(xml)
        self.assertEqual((suite.tests, suite.failures, suite.errors), (4, 2, 1))
        cases = {c.name: c for c in suite}
        self.assertEqual(sorted(cases), sorted(os.path.basename(p)
                                               for p in (CLEAN, ASYM, BRINE, REFUSED)))
        self.assertEqual(cases["asymmetric.json"].classname, CASES + "/warnings")
        self.assertEqual(cases["refused.json"].classname, CASES)
        self.assertEqual(cases["refused.json"]._elem.get("file"), REFUSED)
        self.assertEqual(cases["refused.json"]._elem.get("line"), "2")
        self.assertEqual(cases["asymmetric.json"]._elem.get("line"), "10")
        self.assertTrue(cases["symmetric.json"].is_passed)
        [failure] = cases["brine, strong & <mixed>.json"].result
        self.assertIsInstance(failure, junitparser.Failure)
        self.assertEqual(failure.message, "GM081 1 GMELCM H2O / NA+, data set 1; GM081 2 "
                         "GMELCM H2O / NA+, data set 1; GM081 changed GMELCM NA+ / H2O, "
                         "data set 1; and 3 more")
        self.assertIn(BRINE_1 + ":\n", failure.text)
        self.assertRegex(failure.text, re.escape(BRINE) + r":\d+:\d+: " + re.escape(
            "GM081 changed: GMELCN H2O / (NA+ CL-), data set 2: 0.2 -> -0.3 (taken from the "
            "other direction)\n"))
        [error] = cases["refused.json"].result
        self.assertIsInstance(error, junitparser.Error)
        self.assertEqual(error.type, "refused")


class AllowFile(unittest.TestCase):
    """Routine names in any letter case, entries scoped by a glob, and pairs whose component IDs
    no case has named at their column."""

    def test_allow_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            table = [
                # (allow file, exit code, standard error)
                ("tests/check/cases/warnings/*: gm081 4 H2O / (NA+ CL-)\n", 0, ""),
                ("tests/check/cases/clean/*: GM081 4 H2O / (NA+ CL-)\n", 1, ""),
                ("GM081 4 H2O / (NA+ CLL-)\n", 2,
                 'tobrix-run: {f}:1:20: "CLL-" is not a component of any case checked (did '
                 'you mean "CL-"?)\n'),
                ("GM081 4 MEOH / (NA+ CL-)\n", 2,
                 'tobrix-run: {f}:1:9: "MEOH" is not a component of any case checked\n'),
                ("GM08 4 *\n", 2,
                 'tobrix-run: {f}:1:1: unknown routine "GM08" (did you mean "GM081"?)\n'),
                # Notes by kind, any routine, any pair; a kind mistyped.
                ("* typed_not_given *\nGM081 4 *\n", 0, ""),
                ("GM081 conflcit *\n", 2,
                 'tobrix-run: {f}:1:7: "conflcit" is not a message number 1 to 8 nor a note '
                 'kind (did you mean "conflict"?)\n'),
                ("GM081 4 H2O (NA+ CL-)\n", 2,
                 'tobrix-run: {f}:1:13: "(NA+" follows a side: write sides as A / B, an '
                 "electrolyte as (CATION ANION)\n"),
            ]
            for k, (text, code, err) in enumerate(table):
                with self.subTest(allow=text):
                    f = write(tmp, "%d.allow" % k, text)
                    rc, out, got = check("-q", "--allow", f, CLEAN, ASYM)
                    self.assertEqual((rc, got), (code, err.format(f=f)), out)


class CommandLine(unittest.TestCase):
    """One error form with "did you mean", plain ranges, exit 2 for no case at all, the library
    from $TOBRIX_LIBRARY, progress off where it cannot show, exit codes in --help."""

    def test_errors(self):
        with tempfile.TemporaryDirectory() as tmp:
            os.mkdir(tmp + "/sub")
            write(tmp + "/sub", "notes.txt", "not a case\n")
            table = [
                (["--fromat", "json", ASYM],
                 'tobrix-run: --fromat: unknown option (did you mean "--format"?) (see '
                 "tobrix-run check --help)\n"),
                (["--format", "sarf", ASYM],
                 'tobrix-run: --format: "sarf" is not one of text, json, junit, csv, github, '
                 'gitlab or sarif (did you mean "sarif"?)\n'),
                (["-j", "0", ASYM],
                 'tobrix-run: -j: expected a whole number from 1 to 1024, not "0"\n'),
                (["-j", "2x", ASYM],
                 'tobrix-run: -j: expected a whole number from 1 to 1024, not "2x"\n'),
                (["--timeout", "nan", ASYM],
                 "tobrix-run: --timeout: expected a number of seconds above 0 and at most "
                 '604800, not "nan"\n'),
                (["--color", "yes", ASYM],
                 'tobrix-run: --color: "yes" is not one of auto, always or never\n'),
                ([tmp, tmp + "/sub"],
                 "tobrix-run: " + tmp + ", " + tmp + "/sub: no case file to check "
                 "(directories are searched for *.json)\n"),
            ]
            for args, err in table:
                with self.subTest(args=args):
                    self.assertEqual(check(*args), (2, "", err))
            self.assertEqual(check("-", stdin="\n"), (2, "", "tobrix-run: standard input: no case "
                             "file to check (directories are searched for *.json)\n"))
        single = subprocess.run([RUN, "--jsn"], capture_output=True, text=True)
        self.assertEqual((single.returncode, single.stderr),
                         (2, 'tobrix-run: --jsn: unknown option (did you mean "--json"?) (see '
                          "tobrix-run --help)\n"))

    def test_library_from_the_environment(self):
        for cmd in ([RUN, "check", ASYM], [RUN, ASYM], [RUN, "--version"]):
            with self.subTest(cmd=cmd):
                p = subprocess.run(cmd, capture_output=True, text=True,
                                   env={**os.environ, "TOBRIX_LIBRARY": "/nonexistent/lib.so"})
                self.assertEqual(p.returncode, 3)
                self.assertIn("cannot load /nonexistent/lib.so", p.stderr)
        # --library wins over it.
        lib = subprocess.run([RUN, "--version"], capture_output=True, text=True).stdout
        lib = lib.splitlines()[1].split(": ", 1)[1]
        p = subprocess.run([RUN, "check", "--library", lib, ASYM], capture_output=True,
                           text=True, env={**os.environ, "TOBRIX_LIBRARY": "/nonexistent"})
        self.assertEqual(p.returncode, 1, p.stderr)

    def test_progress_off_where_it_cannot_show(self):
        for env, args, shown in [({"TERM": "xterm"}, [], True), ({"TERM": "dumb"}, [], False),
                                 ({"TERM": "xterm"}, ["--no-progress"], False)]:
            with self.subTest(env=env, args=args):
                p, seen = run_with_stderr_on_a_terminal([RUN, "check", *args, ASYM],
                                                        env={**os.environ, **env})
                self.assertEqual(p.returncode, 1)
                self.assertEqual(b"tobrix-run check: 1 of 1 case" in seen, shown, seen)

    def test_help_lists_exit_codes(self):
        for cmd in ([RUN, "--help"], [RUN, "check", "--help"], [RUN, "schema", "--help"]):
            with self.subTest(cmd=cmd):
                p = subprocess.run(cmd, capture_output=True, text=True)
                self.assertEqual(p.returncode, 0)
                self.assertIn("Exit codes: 0 ", p.stdout)

    def test_html_says_what_it_wrote(self):
        with tempfile.TemporaryDirectory() as tmp:
            p = subprocess.run([RUN, "--html", tmp + "/page.html", ASYM], capture_output=True,
                               text=True)
            self.assertEqual((p.returncode, p.stdout, p.stderr),
                             (0, "", "tobrix-run: wrote the page of " + ASYM + " to " + tmp +
                              "/page.html\n"))
            rc, _, err = check("--html", tmp + "/pages", CLEAN, ASYM, REFUSED)
            self.assertEqual((rc, err), (2, "tobrix-run: wrote 2 pages and " + tmp +
                                         "/pages/index.html\n"))


class SarifValidation(unittest.TestCase):
    """The SARIF log passes the SARIF Multitool's validation with no error and no warning."""

    def test_multitool_validates(self):
        tool = os.path.join(NPM_DIR, "node_modules", "@microsoft", "sarif-multitool-linux",
                            "Sarif.Multitool")
        if not os.path.exists(tool):
            if not shutil.which("npm"):
                self.skipTest("npm is not installed")
            p = subprocess.run(["npm", "install", "--prefix", NPM_DIR, "--no-audit", "--no-fund",
                                "@microsoft/sarif-multitool"], capture_output=True, text=True,
                               timeout=600)
            if p.returncode != 0 or not os.path.exists(tool):
                self.skipTest("npm cannot install @microsoft/sarif-multitool (no registry?): " +
                              (p.stderr.strip().splitlines() or [""])[-1])
        os.chmod(tool, 0o755)
        with tempfile.TemporaryDirectory() as tmp:
            allow = write(tmp, "a.allow", "GM081 1 *\n")
            logs = []
            for k, args in enumerate([[ASYM, BRINE, REFUSED, CLEAN, CASES + "/missing.json"],
                                      ["--allow", allow, "--fail-on", "changes", BRINE],
                                      ["--fail-on", "notes", "examples"]]):
                logs.append(os.path.join(tmp, "%d.sarif" % k))
                check("--format", "sarif", "--output", logs[-1], *args)
            p = subprocess.run([tool, "validate", *logs], capture_output=True, text=True,
                               timeout=300)
            self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
            problems = [l for l in p.stdout.splitlines() if re.search(r": (error|warning) ", l)]
            self.assertEqual(problems, [])
            self.assertIn("3 files scanned", p.stdout)


if __name__ == "__main__":
    RUN = sys.argv[1]
    rest = sys.argv[2:]
    if rest and not rest[0][0].isupper():
        NPM_DIR, rest = rest[0], rest[1:]
    result = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False).result
    # Every test skipped (no registry for the validator): CTest's skip code.
    if result.wasSuccessful() and result.skipped and len(result.skipped) == result.testsRun:
        sys.exit(77)
    sys.exit(0 if result.wasSuccessful() else 1)
