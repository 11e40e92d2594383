"""What a Python user meets beyond the case file's own forms: the case file's rules for components
and chosen routines, matrices by NumPy shape, NaN for missing words, a missing file as a
FileNotFoundError, and signatures and reprs in the package's own names."""

import errno
import json
import re

import numpy as np
import pandas
import pytest

import tobrix
from conftest import SOURCE_DIR, components

SALT = components(("H2O", 0), ("NA+", 1), ("CL-", -1))
WATER_METHANOL = SOURCE_DIR / "examples/water_methanol_salts.json"


def test_components_and_chosen_routines_follow_the_case_files_rules(driver, tmp_path):
    """The same refusal, from the engine, for the case file and for the Python call."""
    chosen = json.loads(WATER_METHANOL.read_text())
    chosen["routines"] = ["VAQ003"]
    as_object = {"components": {"H2O": 0, "NA+": 1}, "routines": ["GM081"]}
    for doc, call in [
        (chosen, lambda: tobrix.Case.from_file(WATER_METHANOL).run(["VAQ003"])),
        (as_object, lambda: tobrix.Case({"H2O": 0, "NA+": 1}, ["GM081"])),
    ]:
        path = tmp_path / "case.json"
        path.write_text(json.dumps(doc))
        code, _, err = driver(path)
        assert code == 2
        with pytest.raises(tobrix.CaseError) as caught:
            call()
        # The driver names the file (and where in it); the module names its own source.
        e = caught.value
        assert err.strip().startswith(f"tobrix-run: {path}:")
        assert err.strip().endswith(f": {e.path}: {e.problem}") and e.problem


def test_one_data_set_takes_its_matrix_alone(driver, library, tmp_path):
    alpha = np.full((3, 3), 0.3)
    alpha[1, 0] = 0.45
    runs = []
    for value in [alpha, alpha[np.newaxis], alpha.tolist(), [alpha.tolist()]]:
        case = tobrix.Case(SALT, ["GM081"], blocks={"GMELCM": value})
        case.set_block("GMELCM", value)
        runs.append(case.run(library=library).to_json())
    assert runs == [runs[0]] * 4
    # A case file takes the matrix alone too: the rule is the case reader's.
    path = tmp_path / "case.json"
    path.write_text(json.dumps({"components": SALT, "routines": ["GM081"],
                                "blocks": {"GMELCM": alpha.tolist()}}))
    code, out, err = driver("--json", path)
    assert code == 0, err
    assert json.loads(out)["final_words"] == json.loads(runs[0])["final_words"]
    assert tobrix.Case.from_file(path).run(library=library).blocks["GMELCM"][0, 0, 1] == 0.45


@pytest.mark.parametrize("data_sets,shape,expected", [
    (1, (3, 4), "(1, 3, 3) or (3, 3)"),
    (1, (2, 3, 3), "(1, 3, 3) or (3, 3)"),
    (1, (9,), "(1, 3, 3) or (3, 3)"),
    (2, (3, 3), "(2, 3, 3)"),
    (2, (1, 3, 3), "(2, 3, 3)"),
])
def test_an_array_of_the_wrong_shape_is_refused_by_its_shape(data_sets, shape, expected):
    want = f"<case>: $.blocks.GMELCM: expected shape {expected}, got {shape}"
    with pytest.raises(tobrix.CaseError) as caught:
        tobrix.Case(SALT, ["GM081"], data_sets=data_sets, blocks={"GMELCM": np.zeros(shape)})
    assert str(caught.value) == want
    case = tobrix.Case(SALT, ["GM081"], data_sets=data_sets)
    with pytest.raises(tobrix.CaseError) as caught:
        case.set_block("GMELCM", np.zeros(shape))
    assert str(caught.value) == want
    with pytest.raises(tobrix.CaseError, match=re.escape("$.blocks.NRTL(3): expected shape")):
        tobrix.Case(SALT, ["GM051E"], data_sets=data_sets, blocks={"NRTL(3)": np.zeros(shape)})


def test_missing_nan_gives_nan_exactly_where_the_marker_is(library):
    case = tobrix.Case.from_file(SOURCE_DIR / "tests/run/cases/gm18_triples.json")
    marker = case.run(library=library)
    nan = case.run(library=library, missing="nan")
    assert nan.to_json() == marker.to_json()
    partly_missing = []
    for name, words in marker.blocks.items():
        got = nan.blocks[name]
        missing = words == marker.marker
        np.testing.assert_array_equal(np.isnan(got), missing | np.isnan(words), err_msg=name)
        np.testing.assert_array_equal(got[~missing], words[~missing], err_msg=name)
        if missing.any() and not missing.all():
            partly_missing.append(name)
    assert partly_missing
    # The mean of the given values, where the marker would swamp it.
    for name in partly_missing:
        given = marker.blocks[name][marker.blocks[name] != marker.marker]
        assert np.nanmean(nan.blocks[name]) == pytest.approx(given.mean())
    with pytest.raises(ValueError, match='^missing takes "marker" or "nan", not "none"$'):
        case.run(library=library, missing="none")


def test_a_missing_case_file_is_a_file_not_found_error(driver, tmp_path):
    path = tmp_path / "absent.json"
    _, _, err = driver(path)
    with pytest.raises(FileNotFoundError) as caught:
        tobrix.Case.from_file(path)
    e = caught.value
    assert isinstance(e, tobrix.CaseError) and isinstance(e, tobrix.CaseFileNotFoundError)
    assert (e.errno, e.filename, e.source) == (errno.ENOENT, str(path), str(path))
    assert "tobrix-run: " + str(e) == err.strip()


def test_signatures_and_reprs_use_the_packages_names(library):
    assert re.search(r"-> tobrix\.Result\n", tobrix.Case.run.__doc__)
    for cls in (tobrix.Case, tobrix.Result):
        for name in dir(cls):
            doc = getattr(getattr(cls, name), "__doc__", None) or ""
            assert "::" not in doc and "_tobrix" not in doc, (cls, name)
    assert repr(tobrix.CaseError) == "<class 'tobrix.CaseError'>"
    case = tobrix.Case(components(("H2O", 0)), ["VAQ003"])
    assert repr(case) == "<tobrix.Case <case>: 1 component, 1 routine>"
    result = case.run(library=library)
    assert repr(result) == "<tobrix.Result <case>: 1 routine, 0 values changed, 0 warnings>"
    two = tobrix.Case.from_file(WATER_METHANOL)
    assert repr(two) == f"<tobrix.Case {WATER_METHANOL}: 5 components, 2 routines>"


def test_to_dataframe_has_one_row_per_record_with_the_nested_fields_as_columns(library):
    result = tobrix.Case.from_file(SOURCE_DIR / "examples/mea_co2_water.json").run(library=library)
    pairs = result.to_dataframe()
    assert isinstance(pairs, pandas.DataFrame) and len(pairs) == len(result.pairs)
    assert list(pairs["provenance"]) == [p.provenance for p in result.pairs]
    assert list(pairs["routine"]) == [p.routine for p in result.pairs]
    changes = result.to_dataframe("changes")
    assert list(changes["element.block"].dropna()) == [
        c.element.block for c in result.changes if "element" in c]
    warnings = result.to_dataframe("warnings")
    assert list(warnings["number"]) == [w.number for w in result.warnings]
