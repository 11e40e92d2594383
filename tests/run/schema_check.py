"""The case schema against the case reader, both run for real: the schema is a valid draft 2020-12
schema; it accepts every example, every test case and every result read back as a case (its
blocks in their named forms, and again all in the flat slot form), each of which the reader runs;
and of the refused cases in tests/run/bad, whatever the schema refuses the reader refuses too.
    schema_check.py TOBRIX_RUN REPOSITORY"""
import json
import pathlib
import subprocess
import sys
import tempfile

import jsonschema

tobrix_run, root = sys.argv[1], pathlib.Path(sys.argv[2])
schema = json.loads(subprocess.run([tobrix_run, "schema"], check=True, capture_output=True,
                                   text=True).stdout)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
failures = []


def schema_errors(case):
    return [f"{'/'.join(map(str, e.absolute_path))}: {e.message}"[:300]
            for e in validator.iter_errors(case)]


def run(path):
    done = subprocess.run([tobrix_run, "--json", str(path)], capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr.strip()


def read_back(result, flat):
    """The case that lays out the store a result's routines left."""
    settings = {k: v for k, v in result["settings"].items() if v is not None}
    case = {"$schema": "case.schema.json",
            "components": [{"id": c["id"], "charge": c["charge"]} for c in result["components"]],
            **settings,
            "routines": [r["routine"] for r in result["routines"]]}
    if flat:
        case["blocks"] = {str(b["slot"]): b["words"] for b in result["final_words"]}
    else:
        case["blocks"] = result["blocks"]
    return case


good = sorted((root / "examples").glob("*.json")) + sorted((root / "tests/run/cases").glob("*.json"))
with tempfile.TemporaryDirectory() as scratch:
    for path in good:
        name = path.relative_to(root)
        case = json.loads(path.read_text(encoding="utf-8"))
        for e in schema_errors(case):
            failures.append(f"{name}: the schema refuses a case the reader runs: {e}")
        code, out, err = run(path)
        if code != 0:
            failures.append(f"{name}: tobrix-run exits {code}: {err}")
            continue
        for flat in (False, True):
            back = read_back(json.loads(out), flat)
            label = f"{name} read back{' flat' if flat else ''}"
            for e in schema_errors(back):
                failures.append(f"{label}: the schema refuses it: {e}")
            copy = pathlib.Path(scratch) / "back.json"
            copy.write_text(json.dumps(back), encoding="utf-8")
            code, _, err = run(copy)
            if code != 0:
                failures.append(f"{label}: the reader refuses it: {err}")

refused_by_schema = 0
bad = sorted((root / "tests/run/bad").glob("*.json"))
for path in bad:
    try:
        case = json.loads(path.read_text(encoding="utf-8"))
    except (ValueError, UnicodeDecodeError):
        case = None  # not JSON: nothing for the schema to judge
    if case is None or not schema_errors(case):
        continue
    refused_by_schema += 1
    code, _, _ = run(path)
    if code != 2:
        failures.append(f"{path.name}: the schema refuses it, tobrix-run exits {code}")

for f in failures:
    print(f)
print(f"{len(good)} cases and their results accepted by both; of {len(bad)} refused cases the "
      f"schema refuses {refused_by_schema}, the reader all of those")
sys.exit(1 if failures else 0)
