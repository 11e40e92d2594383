"""Cases made in Python go through the case reader like case files: the same case, however it is
made, runs to the same document; a refused change leaves the case as it was."""

import json
import math

import numpy as np
import pytest

import tobrix
from conftest import HERE, SOURCE_DIR, components, document, without_locations

FIXTURE = HERE / "cases/water_salts_two_sets.json"


def built_in_code():
    """The fixture's case, made from a table, NumPy arrays and settings."""
    alpha = np.full((2, 4, 4), 0.3)
    alpha[0, 1, 0] = 0.45
    alpha[1, 0, 1] = 0.25
    alpha[1, 2, 3] = -0.2
    alpha = alpha.astype(object)
    for s in range(2):
        for i in range(4):
            alpha[s, i, i] = "default"
    case = tobrix.Case(components(("H2O", 0), ("NA+", 1), ("K+", 1), ("CL-", -1)),
                       ["GM081", "GM081E"], data_sets=2,
                       title="Water with sodium and potassium chloride, two data sets")
    case.update(switches={74: 1}, gate=(1, 2, 5))
    case.set_block("GMELCM", alpha)
    case.set_block("GMELCN", [
        {"pair": ("H2O", ("NA+", "CL-")), "values": np.array([0.25, 0.2])},
        {"pair": [["NA+", "CL-"], "H2O"], "values": [np.float64(-0.1), 0.2]},
        {"pair": [["K+", "CL-"], ["NA+", "CL-"]], "value": 0.35},
    ])
    return case


def test_a_case_built_in_code_runs_as_the_same_case_from_a_file(library):
    from_file = tobrix.Case.from_file(FIXTURE).run(library=library)
    built = built_in_code()
    assert built.source == "<case>"
    assert document(built.run(library=library)) == document(from_file)
    # The two were changed at all: the fixture is not a case the routines leave alone.
    assert from_file.summary.values_changed > 0 and from_file.warnings


@pytest.mark.parametrize("path", sorted(SOURCE_DIR.glob("examples/*.json")), ids=lambda p: p.name)
def test_dict_and_json_text_read_as_the_file(path, library):
    text = path.read_text()
    want = tobrix.Case.from_file(path).run(library=library).to_json()
    assert tobrix.Case.from_json(text, str(path)).run(library=library).to_json() == want
    # A dict has no lines to point to: the rest is the same.
    want = without_locations(want)
    doc = tobrix.Case.from_dict(json.loads(text), str(path)).run(library=library).to_json()
    assert without_locations(doc) == want
    # A case gives back the dict it was read from, and that dict reads as the same case.
    again = tobrix.Case.from_dict(tobrix.Case.from_file(path).to_dict(), str(path))
    assert without_locations(again.run(library=library).to_json()) == want


def test_python_values_take_the_case_files_forms(library):
    case = tobrix.Case(components(("H2O", 0), ("NA+", 1), ("CL-", -1)), ["VAQ003"],
                       blocks={438: [None, math.inf, -math.inf],
                               "448": [math.nan, "missing", "default", 1.5, None, 0.0]})
    doc = case.to_dict()
    assert doc["blocks"] == {"438": [None, "inf", "-inf"],
                             "448": ["nan", "missing", "default", 1.5, None, 0.0]}
    assert case.component_ids == ["H2O", "NA+", "CL-"]
    assert case.routines == ["TOBRIX_VAQ003"]
    block = case.run(library=library).blocks["VAQ003_DEFAULTS"]
    assert block[0] == 1e35 and block[1] == math.inf and block[2] == -math.inf


def test_a_refused_change_names_its_path_and_leaves_the_case_alone(library):
    case = built_in_code()
    before = case.to_json()
    with pytest.raises(tobrix.CaseError) as caught:
        case.set_block("GMELCN", [{"pair": ["H2O", "NA+"], "value": 0.1}])
    assert str(caught.value) == ('<case>: $.blocks.GMELCN[0].pair[1]: "NA+" is an ion; an ion '
                                 'pairs only inside an electrolyte [cation, anion]')
    with pytest.raises(tobrix.CaseError, match=r"^<case>: \$\.data_sets: "):
        case.update(data_sets=-1)
    assert case.to_json() == before
    with pytest.raises(tobrix.CaseError, match=r"^<case>: \$\.routines\[0\]: "):
        case.run(["NOSUCH"], library=library)


def test_values_without_a_json_form_are_refused_with_their_path():
    with pytest.raises(tobrix.CaseError) as caught:
        tobrix.Case(components(("H2O", 0)), ["VAQ003"], blocks={"438": [1.0, {2.0}]})
    assert str(caught.value) == "<case>: $.blocks.438[1]: a set has no JSON form"
    with pytest.raises(tobrix.CaseError, match=r"^<dict>: \$\.switches: a key must be text"):
        tobrix.Case.from_dict({"components": [], "routines": [], "switches": {1.5: 1}})
    with pytest.raises(tobrix.CaseError, match=r"^<case>: \$\.title: text that is not valid"):
        tobrix.Case(components(("H2O", 0)), ["VAQ003"], title="\udcff")
    with pytest.raises(tobrix.CaseError, match=r"^<json>:1:2: malformed JSON"):
        tobrix.Case.from_json("{")


def test_routines_given_to_run_replace_the_cases_own(library):
    case = tobrix.Case(components(("H2O", 0), ("NA+", 1), ("CL-", -1)), ["GM081", "VAQ003"])
    result = case.run(["VAQ003"], library=library)
    assert [r.routine for r in result.routines] == ["TOBRIX_VAQ003"]
    assert case.routines == ["TOBRIX_GM081", "TOBRIX_VAQ003"]
