"""The module as a user meets it: imported by a fresh interpreter, the example script, one host
state in the process."""

import ctypes
import json
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

import tobrix
from conftest import SOURCE_DIR

HOST_SYMBOLS = ["KEL_PLEX", "KEL_IPOFF1", "KEL_NCOMP", "KEL_ERRPRT", "KEL_IRRCHK", "WUXA_PPSCLR",
                "HOLVEN_MSDIEL", "QANDU_GM05BB"]


def python(*args, cwd):
    env = dict(os.environ, PYTHONPATH=str(Path(tobrix.__file__).resolve().parents[1]))
    p = subprocess.run([sys.executable, *args], cwd=cwd, capture_output=True, text=True,
                       check=False, env=env)
    assert p.returncode == 0, p.stderr
    return p.stdout


def test_the_readme_one_liner_prints_the_first_warnings_lines():
    out = python("-c", "import tobrix; print(tobrix.Case.from_file("
                 "'examples/mea_co2_water.json').run().warnings[0].lines)", cwd=SOURCE_DIR)
    want = tobrix.Case.from_file(SOURCE_DIR / "examples/mea_co2_water.json").run().warnings[0]
    assert out == repr(want.lines) + "\n"
    assert len(want.lines) == 3 and "NOT SYMMETRIC" in want.lines[1]


def test_the_example_script_lists_pairs_by_provenance(tmp_path):
    out = python(str(SOURCE_DIR / "examples/python/water_salt_table.py"), cwd=tmp_path)
    assert "taken from the other direction (2):" in out
    assert "GMELCN  MEOH / (NA+ CL-)   kept 0.1" in out
    assert '"MEOH    "-(NA+      CL-     ) NOT SYMMETRIC' in out


def test_one_emulator_holds_the_host_symbols_and_they_are_global():
    module = Path(tobrix._tobrix.__file__)
    defined = subprocess.run(["nm", "-D", "--defined-only", str(module)], capture_output=True,
                             text=True, check=True).stdout.split()
    assert not set(HOST_SYMBOLS) & set(defined)
    maps = Path("/proc/self/maps").read_text().split("\n")
    emulators = {line.split()[-1] for line in maps if line.endswith("/libtobrix_emu.so")}
    assert len(emulators) == 1
    emulator = ctypes.CDLL(emulators.pop(), mode=os.RTLD_NOLOAD)
    process = ctypes.CDLL(None)  # the global scope, where libtobrix.so looks for its host

    def address(lib, name):
        return ctypes.cast(getattr(lib, name), ctypes.c_void_p).value

    for name in HOST_SYMBOLS:
        assert address(process, name) == address(emulator, name), name


def test_records_read_as_attributes_and_as_the_json_fields(library):
    result = tobrix.Case.from_file(SOURCE_DIR / "examples/mea_co2_water.json").run(library=library)
    w = result.warnings[0]
    assert isinstance(w, tobrix.Record) and isinstance(w, dict)
    assert (w.routine, w.number, w.class_, w.data_set) == (w["routine"], w["number"],
                                                           w["class"], w["data_set"])
    assert isinstance(w.value, float) and w.sides and w.issued
    assert isinstance(w, tobrix.WarningRecord)
    assert w.components == tuple(c for side in w["sides"] for c in side)
    assert [len(side) for side in w.sides] in ([1, 1], [1, 2], [2, 1], [2, 2])
    change = result.changes[0]
    assert change.routine == result.routines[0].routine and change.element.block
    assert result.summary.warnings_issued == sum(1 for x in result.warnings if x.issued)
    assert "Result" in repr(result) and "mea_co2_water.json" in repr(result)


def test_notes_and_coverage_read_as_records_with_a_line_of_their_own(library):
    findings = SOURCE_DIR / "tests/run/findings"
    result = tobrix.Case.from_file(findings / "conflict_gmsa81.json").run(library=library)
    [note] = result.notes
    assert (note.kind, note.routine, note.line, note.column) == ("conflict", "TOBRIX_GMSA81", 7, 41)
    assert note.values_ == note["values"] == [0.5, 0.7, 0.5]  # both typed, then the one kept
    assert note.element.block == "GMSA81_P"
    assert repr(note) == f"<tobrix note conflict at 7:41: {note.message}>"
    coverage, q = result.coverage
    assert (coverage.block, q.block, q.not_given) == ("GMSA81_P", "GMSA81_Q", [1])
    assert repr(coverage) == ("<tobrix coverage TOBRIX_GMSA81 GMSA81_P component pairs: 1 pair, "
                              "0 in one direction, 1 in both, 0 not given>")
    pairs = result.routines[0].pairs
    assert pairs[coverage.both_directions[0]].typing == "both_differ"
    # A case from Python values has no file: its notes have no line.
    built = tobrix.Case.from_dict(json.loads((findings / "conflict_gmsa81.json").read_text()))
    [note] = built.run(library=library).notes
    assert (note.line, note.column) == (None, None)
    assert repr(note).startswith("<tobrix note conflict: ")
    with pytest.raises(AttributeError):
        result.notes = []


def test_to_dataframe_needs_pandas_only_when_called(library, monkeypatch):
    result = tobrix.Case.from_file(SOURCE_DIR / "examples/mea_co2_water.json").run(library=library)
    monkeypatch.setitem(sys.modules, "pandas", None)  # as if it were not installed
    with pytest.raises(ImportError, match="to_dataframe needs pandas"):
        result.to_dataframe()
    with pytest.raises(ValueError, match='not "blocks"'):
        result.to_dataframe("blocks")


def test_the_rich_display_is_the_pages_body_in_a_box_of_its_own(driver, in_source_dir):
    path = "examples/mea_co2_water.json"
    code, page, err = driver("--html", "-", path)
    assert code == 0, err
    fragment = tobrix.Case.from_file(path).run()._repr_html_()
    assert fragment.startswith('<div class="tobrix-result"><style>') and fragment.endswith("</div>")
    body = page[page.index("<header"):page.index('<div id="detail"')]
    # The page's body, with ids of its own ("x1f2e3d4c-r0-p3" for "r0-p3").
    prefix = re.search(r'<section class="routine" id="(x[0-9a-f]{8}-)r0"', fragment)[1]
    shown = fragment[fragment.index("<header"):-len("</div>")]
    assert shown.replace('"' + prefix, '"').replace('"#' + prefix, '"#') == body
    assert not re.search(r'(id|href)="#?r\d', shown)
    style = fragment[fragment.index("<style>") + 7:fragment.index("</style>")]
    rules = [r.strip() for r in style.split("}") if "{" in r]
    # Every rule of the page's style, confined to the box (the printed page's margins aside).
    assert all(r.startswith((".tobrix-result", "@media", "@page")) for r in rules), rules
    assert "<script" not in fragment


def test_two_results_in_one_notebook_keep_their_own_filters_and_links(tmp_path):
    """Two fragments in one document, as a notebook shows them: each one's filter hides only its
    own rows, with no script, and each one's links lead into itself."""
    sys.path.insert(0, str(SOURCE_DIR / "tests/html"))
    import browser

    if browser.find() is None:
        pytest.skip("chromium not found")
    first = tobrix.Case.from_file(SOURCE_DIR / "examples/water_methanol_salts.json").run()
    second = tobrix.Case.from_file(SOURCE_DIR / "examples/mea_co2_water.json").run()
    page = tmp_path / "notebook.html"
    page.write_text("<!DOCTYPE html><html><body>" + first._repr_html_() + second._repr_html_() +
                    "</body></html>", encoding="utf-8")
    boxes = [".tobrix-result:nth-of-type(1)", ".tobrix-result:nth-of-type(2)"]
    seen = [browser.filter_probe(browser.find(), str(page), str(tmp_path / f"probe{k}.html"),
                                 boxes[k], boxes[1 - k]) for k in (0, 1)]
    for s in seen:
        assert s["default"] == [1] * len(s["classes"])
        assert s["flagged"] == [int("flagged" in c) for c in s["classes"]]
        assert s["changed"] == [int("changed" in c) for c in s["classes"]]
    # A click in one result leaves the other's rows in view.
    for k in (0, 1):
        assert 0 in seen[k]["flagged"]
        assert seen[k]["flagged@other"] == [1] * len(seen[1 - k]["classes"])
    html = page.read_text(encoding="utf-8")
    ids = re.findall(r' id="([^"]+)"', html)
    assert len(ids) == len(set(ids))
    assert set(re.findall(r' href="#([^"]+)"', html)) <= set(ids)
