"""tobrix-run diff end to end, on a table of pairs of cases made from one base case: each pair's
exit code and the differences it lists (JSON: values, pairs, warnings, notes), and the same count
in the text and Markdown forms.
    diff_check.py TOBRIX_RUN"""
import copy
import json
import pathlib
import subprocess
import sys
import tempfile

tobrix_run = sys.argv[1]
base = {
    "components": [{"id": "H2O", "charge": 0}, {"id": "MEOH", "charge": 0},
                   {"id": "NA+", "charge": 1}, {"id": "K+", "charge": 1},
                   {"id": "CL-", "charge": -1}],
    "blocks": {
        "GMELCM": [{"pair": ["MEOH", "H2O"], "value": 0.45}],
        "GMELCN": [{"pair": ["H2O", ["NA+", "CL-"]], "value": 0.2},
                   {"pair": [["NA+", "CL-"], "H2O"], "value": 0.1},
                   {"pair": ["H2O", ["K+", "CL-"]], "value": -0.05},
                   {"pair": [["NA+", "CL-"], ["K+", "CL-"]], "value": 0.1}],
        "VAQ003_DEFAULTS": {"H2O": 1.8, "MEOH": 2.4, "NA+": 0.95, "K+": 1.33, "CL-": 1.81},
    },
    "routines": ["GM081", "VAQ003"],
}
NACL = [["NA+", "CL-"], ["H2O"]]


def variant(change):
    case = copy.deepcopy(base)
    change(case)
    return case


def entry(case, block, pair):
    return next(e for e in case["blocks"][block] if e["pair"] == pair)


def value_changed(c):
    entry(c, "GMELCN", ["H2O", ["NA+", "CL-"]])["value"] = 0.3


def both_directions(c):
    c["blocks"]["GMELCM"].append({"pair": ["H2O", "MEOH"], "value": 0.45})


def reordered(c):
    order = ["CL-", "MEOH", "NA+", "H2O", "K+"]
    c["components"].sort(key=lambda x: order.index(x["id"]))


def lithium(c):
    c["components"].append({"id": "LI+", "charge": 1})
    c["blocks"]["GMELCN"].append({"pair": ["H2O", ["LI+", "CL-"]], "value": 0.3})
    c["blocks"]["VAQ003_DEFAULTS"]["LI+"] = 0.7


def no_negative(c):
    entry(c, "GMELCN", ["H2O", ["K+", "CL-"]])["value"] = 0.05


def sourced(c):
    entry(c, "GMELCM", ["MEOH", "H2O"])["source"] = "Smith 1998"


def two_sets(c):
    c["data_sets"] = 2


# name, B's change, options, exit code, the differences as (section, kind, block, sides, a, b),
# or None to check only the exit code.
H2O_MEOH = [["H2O"], ["MEOH"]]
table = [
    ("same", lambda c: None, [], 0, []),
    ("component order changed", reordered, [], 0, []),
    ("component order changed, after", reordered, ["--after"], 0, []),
    # 0.2 is GMELCN's value when not given: A takes the other direction's 0.1; B gives two
    # directions that differ, keeps the molecule's and warns.
    ("value changed", value_changed, [], 1, [
        ("values", "value", "GMELCN", [["H2O"], ["NA+", "CL-"]], 0.2, 0.3),
        ("TOBRIX_GM081", "pair", "GMELCN", [["H2O"], ["NA+", "CL-"]],
         "0.1 (taken from (NA+ CL-) / H2O)", "0.3 (taken from H2O / (NA+ CL-))"),
        ("TOBRIX_GM081", "warning", "GMELCN", [["H2O"], ["NA+", "CL-"]], None,
         "message 4, 0.3"),
        # A typed 0.2 that counts as not given is a note of A's only.
        ("TOBRIX_GM081", "note", "GMELCN", [["H2O"], ["NA+", "CL-"]], "typed_not_given: 0.2, 0.1",
         None),
    ]),
    ("value changed, after", value_changed, ["--after"], 1, [
        ("values", "value", "GMELCN", NACL, 0.1, 0.3),
        ("values", "value", "GMELCN", [["H2O"], ["NA+", "CL-"]], 0.1, 0.3),
        ("TOBRIX_GM081", "pair", "GMELCN", [["H2O"], ["NA+", "CL-"]],
         "0.1 (taken from (NA+ CL-) / H2O)", "0.3 (taken from H2O / (NA+ CL-))"),
        ("TOBRIX_GM081", "warning", "GMELCN", [["H2O"], ["NA+", "CL-"]], None,
         "message 4, 0.3"),
        # A typed 0.2 that counts as not given is a note of A's only.
        ("TOBRIX_GM081", "note", "GMELCN", [["H2O"], ["NA+", "CL-"]], "typed_not_given: 0.2, 0.1",
         None),
    ]),
    ("provenance changed", both_directions, [], 1, [
        ("values", "value", "GMELCM", H2O_MEOH, 0.3, 0.45),
        ("TOBRIX_GM081", "pair", "GMELCM", H2O_MEOH,
         "0.45 (taken from MEOH / H2O)", "0.45 (supplied on both sides and equal)"),
    ]),
    # The final blocks are the same; only where the value came from differs.
    ("provenance changed, after", both_directions, ["--after"], 1, [
        ("TOBRIX_GM081", "pair", "GMELCM", H2O_MEOH,
         "0.45 (taken from MEOH / H2O)", "0.45 (supplied on both sides and equal)"),
    ]),
    ("warnings changed", no_negative, [], 1, [
        ("values", "value", "GMELCN", [["H2O"], ["K+", "CL-"]], -0.05, 0.05),
        ("TOBRIX_GM081", "pair", "GMELCN", [["H2O"], ["K+", "CL-"]],
         "-0.05 (taken from H2O / (K+ CL-))", "0.05 (taken from H2O / (K+ CL-))"),
        ("TOBRIX_GM081", "warning", "GMELCN", [["H2O"], ["K+", "CL-"]], "message 3, -0.05",
         None),
    ]),
    ("a component added", lithium, [], 1, [
        ("case", "component", None, None, None, "charge 1 (cation)"),
        ("values", "value", "GMELCN", [["H2O"], ["LI+", "CL-"]], None, 0.3),
        ("values", "value", "VAQ003_DEFAULTS", [["LI+"]], None, 0.7),
        ("TOBRIX_GM081", "pair", "GMELCN", [["H2O"], ["LI+", "CL-"]], None,
         "0.3 (taken from H2O / (LI+ CL-))"),
    ]),
    # The same values from another source.
    ("source changed", sourced, [], 1, [
        ("TOBRIX_GM081", "pair", "GMELCM", H2O_MEOH, "0.45 (taken from MEOH / H2O)",
         "0.45 (taken from MEOH / H2O; source: Smith 1998)"),
    ]),
    ("a setting changed", two_sets, [], 1, None),
]

failures = []


def run(args):
    return subprocess.run([tobrix_run, "diff", *args], capture_output=True, text=True)


with tempfile.TemporaryDirectory() as scratch:
    a = pathlib.Path(scratch) / "a.json"
    a.write_text(json.dumps(base), encoding="utf-8")
    for name, change, options, code, expected in table:
        b = pathlib.Path(scratch) / "b.json"
        b.write_text(json.dumps(variant(change)), encoding="utf-8")
        done = run([*options, "--format", "json", str(a), str(b)])
        if done.returncode != code:
            failures.append(f"{name}: exit {done.returncode}, expected {code}: {done.stderr}")
            continue
        doc = json.loads(done.stdout)
        rows = doc["differences"]
        if expected is not None:
            got = [(r["section"], r["kind"], r.get("block"), r.get("sides"), r.get("a"),
                    r.get("b")) for r in rows]
            if got != expected:
                failures.append(f"{name}: differences\n  got      {got}\n  expected {expected}")
        for form, count_line in (("text", "difference"), ("markdown", "difference")):
            shown = run([*options, "--format", form, str(a), str(b)])
            last = shown.stdout.strip().splitlines()[-1]
            want = (f"{len(rows)} difference" if rows else "no differences")
            if shown.returncode != code or not last.lower().startswith(want):
                failures.append(f"{name}: --format {form} ends {last!r}, exit {shown.returncode}")

    # Bad input: one line naming the file, exit 2.
    refused = pathlib.Path(scratch) / "refused.json"
    refused.write_text('{"components": [], "routines": ["GM99"]}', encoding="utf-8")
    for args, names in (([str(a), str(refused)], ["refused.json:1:", "$.routines[0]"]),
                        ([str(a), str(pathlib.Path(scratch) / "none.json")], ["none.json"]),
                        ([str(a)], ["b"]),
                        (["--format", "xml", str(a), str(a)], ["--format"])):
        done = run(args)
        lines = done.stderr.strip().splitlines()
        if done.returncode != 2 or not lines or any(n not in lines[0] for n in names):
            failures.append(f"diff {args}: exit {done.returncode}, stderr {done.stderr!r}")

for f in failures:
    print(f)
print(f"{len(table)} pairs of cases compared")
sys.exit(1 if failures else 0)
