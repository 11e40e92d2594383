"""The module and tobrix-run are two front ends of one engine: the same case gives the same
document, byte for byte, and the same refusal."""

import csv
import json
import os

import pytest

import tobrix
from conftest import HERE, SOURCE_DIR, without_locations

CASES = sorted(
    str(p.relative_to(SOURCE_DIR))
    for p in [*SOURCE_DIR.glob("examples/*.json"), *SOURCE_DIR.glob("tests/run/cases/*.json"),
              *HERE.glob("cases/*.json")])
BAD_DIR = SOURCE_DIR / "tests/run/bad"
# Cases with notes of every kind, and coverage in every pair block family.
NOTED = sorted(str(p.relative_to(SOURCE_DIR)) for p in SOURCE_DIR.glob("tests/run/findings/*.json"))


def refusals():
    with open(SOURCE_DIR / "tests/run/bad_cases.tsv", newline="") as f:
        for name, code, line in csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE):
            if code == "2" and (BAD_DIR / f"{name}.json").exists():
                yield pytest.param(name, line.removeprefix("tobrix-run: "), id=name)


@pytest.mark.parametrize("path", CASES)
def test_json_is_the_drivers(path, driver, library, in_source_dir):
    code, out, err = driver("--json", path)
    assert code == 0, err
    assert tobrix.Case.from_file(path).run(library=library).to_json() == out


def plain(v):
    """Records as the plain dicts and lists the JSON document is read into."""
    if isinstance(v, dict):
        return {k: plain(x) for k, x in v.items()}
    return [plain(x) for x in v] if isinstance(v, list) else v


@pytest.mark.parametrize("path", NOTED + CASES)
def test_notes_and_coverage_are_the_drivers(path, driver, library, in_source_dir):
    code, out, err = driver("--json", path)
    assert code == 0, err
    doc = json.loads(out)
    result = tobrix.Case.from_file(path).run(library=library)
    assert all(isinstance(n, tobrix.NoteRecord) for n in result.notes)
    assert [plain(n) for n in result.notes] == doc["notes"]
    assert all(isinstance(c, tobrix.CoverageRecord) for c in result.coverage)
    assert [plain(c) for c in result.coverage] == [
        {"routine": r["routine"], **c} for r in doc["routines"] for c in r["coverage"]]


@pytest.mark.parametrize("gate", ["no", "2", [1, 3]])
def test_gate_override_is_the_drivers(gate, driver, library, in_source_dir):
    path = "tests/run/cases/gm081_gate.json"
    option = gate if isinstance(gate, str) else ",".join(map(str, gate))
    code, out, err = driver("--json", "--gate", option, path)
    assert code == 0, err
    run = tobrix.Case.from_file(path).run(gate=gate if gate != "2" else [2], library=library)
    # The module reads the case again with the gate among its values, from no file.
    assert without_locations(run.to_json()) == without_locations(out)


@pytest.mark.parametrize("name,line", refusals())
def test_bad_case_raises_the_drivers_line(name, line, monkeypatch):
    monkeypatch.chdir(BAD_DIR)
    with pytest.raises(tobrix.CaseError) as caught:
        tobrix.Case.from_file(f"{name}.json")
    assert str(caught.value) == line
    assert caught.value.source == f"{name}.json"
    where = caught.value.source
    if caught.value.line:
        where += f":{caught.value.line}:{caught.value.column}"
    assert line == ": ".join(p for p in (where, caught.value.path, caught.value.problem) if p)


def test_unreadable_and_directory_are_refused_as_the_driver_does(driver, tmp_path):
    for target in (tmp_path / "absent.json", tmp_path):
        code, _, err = driver(target)
        assert code == 2
        with pytest.raises(tobrix.CaseError) as caught:
            tobrix.Case.from_file(target)
        assert "tobrix-run: " + str(caught.value) == err.strip()


def test_a_library_that_cannot_load_raises_the_drivers_reason(driver):
    code, _, err = driver("examples/mea_co2_water.json", lib="./libnone.so")
    assert code == 3
    case = tobrix.Case.from_file(SOURCE_DIR / "examples/mea_co2_water.json")
    with pytest.raises(tobrix.LibraryError) as caught:
        case.run(library="./libnone.so")
    assert "tobrix-run: " + str(caught.value) == err.strip()
    assert isinstance(caught.value, OSError)


def test_the_library_comes_from_the_argument_then_the_environment(monkeypatch, library):
    monkeypatch.setenv("TOBRIX_LIBRARY", "/nowhere/libtobrix.so.0")
    assert tobrix.find_library(library) == library
    assert tobrix.find_library() == "/nowhere/libtobrix.so.0"
    case = tobrix.Case.from_file(SOURCE_DIR / "examples/water_methanol_salts.json")
    with pytest.raises(tobrix.LibraryError, match="cannot load /nowhere/libtobrix.so.0"):
        case.run()
    monkeypatch.delenv("TOBRIX_LIBRARY")
    assert os.path.samefile(tobrix.find_library(), library)
