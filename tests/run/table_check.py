"""tobrix-run export and import end to end. Round trip: every example and test case is run, its
final blocks exported as CSV tables (long form, and again with matrices) and imported back into
a case; that case gives exactly the blocks the run left, as tobrix-run diff finds against the same
blocks read back through the JSON document, the schema accepts it, and exporting it again writes
the same tables. Then refused tables, each with its FILE:LINE:COL line.
    table_check.py TOBRIX_RUN REPOSITORY"""
import json
import os
import re
import pathlib
import subprocess
import sys
import tempfile

import jsonschema

tobrix_run, root = str(pathlib.Path(sys.argv[1]).resolve()), pathlib.Path(sys.argv[2])
failures = []


def run(*args, cwd=None):
    return subprocess.run([tobrix_run, *map(str, args)], capture_output=True, text=True, cwd=cwd)


schema = jsonschema.Draft202012Validator(json.loads(run("schema").stdout))


def tables(directory):
    return {p.name: p.read_bytes() for p in sorted(directory.iterdir())}


scratch_dir = tempfile.TemporaryDirectory()
scratch = pathlib.Path(scratch_dir.name)
cases = sorted((root / "examples").glob("*.json")) + sorted((root / "tests/run/cases").glob("*.json"))
# An ID a spreadsheet would take for a formula goes out neutralised and comes back as it was.
formula = scratch / "formula_id.json"
formula.write_text(json.dumps({
    "components": [{"id": "=W", "charge": 0}, {"id": "@NA+", "charge": 1}, {"id": "-CL", "charge": -1}],
    "blocks": {"GMELCN": [{"pair": ["=W", ["@NA+", "-CL"]], "value": -0.25}]},
    "routines": ["GM081"]}), encoding="utf-8")
cases.append(formula)
# A source goes out with the value it names (neutralised when it looks like a formula) and comes
# back with both directions of the pair, which now hold that value; the reports show it.
sourced = scratch / "sourced.json"
formula_source = '=HYPERLINK("http://x")'
sourced.write_text(json.dumps({
    "components": [{"id": "H2O", "charge": 0}, {"id": "NA+", "charge": 1}, {"id": "CL-", "charge": -1}],
    "blocks": {"GMELCN": [{"pair": ["H2O", ["NA+", "CL-"]], "value": 0.3, "source": formula_source}],
               "GMELCM": [{"pair": ["NA+", "H2O"], "value": 0.45, "source": "Smith 1998, table 3"}]},
    "routines": ["GM081"]}), encoding="utf-8")
cases.append(sourced)
report = run(sourced).stdout
if "0.3 [=HYPERLINK" not in report or "0.45 [Smith 1998, table 3]" not in report:
    failures.append(f"the text report does not show the given values' sources:\n{report}")
page = run("--html", "-", sourced).stdout
if not re.search(r"and 0\.45 \[Smith 1998, table 3\] \(line \d+:\d+\), kept 0\.45", page):
    failures.append("the HTML page does not show a given value's source")
document = json.loads(run("--json", sourced).stdout)
kept = [p.get("kept_source") for r in document["routines"] for p in r["pairs"] if "kept_source" in p]
if sorted(kept) != sorted([formula_source, "Smith 1998, table 3"]):
    failures.append(f"the JSON document's kept sources: {kept}")
for case in cases:
    for matrices in ([], ["--matrices"]):
        label = f"{case.name}{' with matrices' if matrices else ''}"
        work = scratch / f"{case.stem}{'_m' if matrices else ''}"
        work.mkdir()
        out = run("export", "--format", "csv", *matrices, "-o", work / "tables", case)
        if out.returncode != 0:
            failures.append(f"{label}: export exits {out.returncode}: {out.stderr}")
            continue
        imported = work / "imported.json"
        csvs = sorted((work / "tables").glob("*.csv"))
        done = run("import", "--into", case, "-o", imported, *csvs)
        if done.returncode != 0:
            failures.append(f"{label}: import exits {done.returncode}: {done.stderr}")
            continue
        errors = [e.message for e in schema.iter_errors(json.loads(imported.read_text()))]
        if errors:
            failures.append(f"{label}: the schema refuses the imported case: {errors[:2]}")
        # The same final blocks through the JSON document, as a case.
        result = json.loads(run("--json", case).stdout)
        back = json.loads(case.read_text())
        back["blocks"] = result["blocks"]
        back_path = work / "back.json"
        back_path.write_text(json.dumps(back), encoding="utf-8")
        diff = run("diff", back_path, imported)
        # (The document's blocks carry no sources; the sourced case's are checked below.)
        if diff.returncode != 0 and case != sourced:
            failures.append(f"{label}: the imported case differs from the final blocks:\n"
                            f"{diff.stdout}{diff.stderr}")
        again = run("export", *matrices, "-o", work / "again", imported)
        if again.returncode != 0 or tables(work / "tables") != tables(work / "again"):
            failures.append(f"{label}: exporting the imported case writes other tables")
sourced_back = json.loads((scratch / "sourced" / "imported.json").read_text())
kept = sorted(e.get("source", "") for e in sourced_back["blocks"]["GMELCN"])
if kept != [formula_source, formula_source]:
    failures.append(f"the sources do not come back with both directions: {kept}")
if "'=HYPERLINK" not in (scratch / "sourced" / "tables" / "blocks.csv").read_text():
    failures.append("a formula-like source is not neutralised in the export")
neutral_file = scratch / "formula_id" / "tables" / "components.csv"
neutral = neutral_file.read_text() if neutral_file.exists() else ""
if "'=W" not in neutral or "'@NA+" not in neutral or "'-CL" not in neutral:
    failures.append(f"formula-like IDs are not neutralised in the export: {neutral!r}")

# Refused tables: name, the tables (file name -> text), the one line tobrix-run prints.
components = "id,charge\nH2O,0\nMEOH,0\nNA+,1\nCL-,-1\n"
refused = [
    ("not a number", {"m.csv": "GMELCN,NA+ CL-\nH2O,0.2x\n"},
     'm.csv:2:5: expected a number, missing, default, nan, inf or -inf, not "0.2x"'),
    ("unknown component", {"m.csv": "GMELCM,H2O,MEOH\nH2O,,0.3\nETOH,0.2,\n"},
     'm.csv:3:1: "ETOH" is not a component'),
    ("short row", {"m.csv": "GMELCM,H2O,MEOH\nH2O,0.3\n"},
     "m.csv:2:1: expected 3 fields like the header, found 2"),
    ("two molecules in GMELCN", {"m.csv": "GMELCN,H2O\nMEOH,0.3\n"},
     "m.csv:2:6: two molecules do not pair in GMELCN (molecule pairs belong in GMELCM)"),
    ("unknown block", {"l.csv": "block,side1,side2,data_set,value\nGMELCX,H2O,MEOH,,1\n"},
     'l.csv:2:1: unknown block "GMELCX"'),
    ("unknown column", {"l.csv": "block,side1,side2,data_set,value,note\n"},
     'l.csv:1:34: unknown column "note" (known: block, side1, side2, side3, data_set, value, source)'),
    ("quote in a field", {"l.csv": 'block,side1,side2,data_set,value\nGMELCM,H2O,ME"OH,,1\n'},
     "l.csv:2:14: a quote inside a field that is not quoted"),
    ("unclosed quote", {"l.csv": 'block,side1,side2,data_set,value\nGMELCM,"H2O,MEOH,,1\n'},
     "l.csv:2:8: a quoted field that is never closed"),
    ("given twice", {"l.csv": "block,side1,side2,data_set,value\nGMELCM,H2O,MEOH,,1\n"
                              "GMELCM,H2O,MEOH,,2\n"},
     "l.csv:3:18: this value is given twice (also at 2:18)"),
    ("record without its word", {"l.csv": "block,side1,side2,data_set,value\n"
                                          "VAQ003_TARGET,H2O,,,1\n"},
     'l.csv:2:1: VAQ003_TARGET holds 2 words an element: name one, as in "1" after '
     '"VAQ003_TARGET word"'),
    ("data set past the case's", {"l.csv": "block,side1,side2,data_set,value\n"
                                           "GMELCM,H2O,MEOH,3,1\n"},
     "import: the tables give data set 3, the case has 1"),
    ("control character", {"l.csv": "block,side1,side2,data_set,value\nGMELCM,H2O,M\x1bOH,,1\n"},
     "l.csv:2:13: a control character in a field"),
    ("Latin-1 text", {"l.csv": b"block,side1,side2,data_set,value,source\n"
                               b"GMELCM,H2O,MEOH,,0.5,caf\xe9\n"},
     "l.csv:2:25: a byte that is not UTF-8 text (save the table as UTF-8)"),
    ("a title that is not UTF-8", {}, "--title: not UTF-8 text"),
]
bad = scratch / "bad"
bad.mkdir()
for name, files, line in refused:
    for f in bad.iterdir():
        f.unlink()
    (bad / "c.csv").write_text(components, encoding="utf-8")
    for fname, text in files.items():
        if isinstance(text, bytes):
            (bad / fname).write_bytes(text)
        else:
            (bad / fname).write_text(text, encoding="utf-8")
    extra = ["--data-sets", "1"] if "data set" in name else []
    if "title" in name:
        extra = ["--title", os.fsdecode(b"Eau sal\xe9e")]
    done = run("import", "--routines", "GM081,VAQ003", *extra, "c.csv", *files, cwd=bad)
    if done.returncode != 2 or done.stderr != f"tobrix-run: {line}\n":
        failures.append(f"{name}: exit {done.returncode}, printed {done.stderr!r}, expected "
                        f"{line!r}")

for f in failures:
    print(f)
print(f"{len(cases)} cases round-tripped through tables, {len(refused)} refused tables")
sys.exit(1 if failures else 0)
