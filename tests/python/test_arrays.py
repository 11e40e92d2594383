"""Result.blocks: every block in its named shape, holding exactly the words of the JSON document,
and each pair's kept value where its components say."""

import json

import numpy as np
import pytest

import tobrix
from conftest import HERE, SOURCE_DIR, components

# Store layout of each block as (data sets S, components N) -> the named array from the flat words.
PER_COMPONENT = {"GM05_THREE": 3, "GMSA81_COEF": 5, "VAQ003_TARGET": 2}
NO_DATA_SETS = {"GM18A_A", "GM18A_B", "GM081E_SUBST", "GMSA81_B_SOURCE", "VAQ003_DEFAULTS"}


def named(name, words, s, n):
    w = np.array(words)
    if name in NO_DATA_SETS:
        return w.reshape(n)
    if name in ("GMELCN", "GMENCN"):
        return w.reshape(s, -1)
    if name in PER_COMPONENT:
        return w.reshape(s, n, PER_COMPONENT[name])
    if name in ("GMSA81_C", "GMSA81_A", "GMSA81_B", "GM05_ONE"):
        return w.reshape(s, n)
    if name in ("GMELCM", "GMSA81_P", "GMSA81_Q"):
        return w.reshape(s, n, n).transpose(0, 2, 1)  # pair (i, j) at j*N + i
    if name.startswith("GM18_TRIPLE"):
        return w.reshape(s, n, n, n).transpose(0, 3, 2, 1)  # (x, y, z) at x + N*y + N*N*z
    if name.startswith(("GM18_PAIR", "GM18A_PAIR")):
        return w.reshape(s, n, n, 5).transpose(0, 2, 1, 3)
    if name == "NRTL":
        return w.reshape(s, n, n, 8).transpose(0, 2, 1, 3)
    raise AssertionError(f"no layout for {name} in this test")


CASES = ["examples/mea_co2_water.json", "examples/sodium_chloride_sulfate.json",
         "examples/water_methanol_salts.json", "tests/run/cases/gm18_triples.json",
         "tests/run/cases/gm18a_estimate.json", str(HERE / "cases/water_salts_two_sets.json")]


@pytest.mark.parametrize("path", CASES)
def test_blocks_are_the_final_words_in_their_named_shapes(path, library):
    result = tobrix.Case.from_file(SOURCE_DIR / path).run(library=library)
    doc_words = {b["name"]: b["words"] for b in json.loads(result.to_json())["final_words"]}
    s, n = result.settings.data_sets, len(result.component_ids)
    blocks = result.blocks
    assert set(blocks) == set(doc_words)
    for name, words in doc_words.items():
        marker_for_null = [result.marker if w is None else float(w) for w in words]
        want = named(name, marker_for_null, s, n)
        got = blocks[name]
        assert got.dtype == np.float64
        assert got.shape == want.shape, name
        np.testing.assert_array_equal(got, want, err_msg=name)


@pytest.mark.parametrize("path", CASES)
def test_each_pair_is_where_its_components_say(path, library):
    result = tobrix.Case.from_file(SOURCE_DIR / path).run(library=library)
    ids = result.component_ids
    blocks = result.blocks
    checked = 0
    for p in result.pairs:
        a = blocks[p.block]
        s = p.data_set - 1
        if all(len(side) == 1 for side in p.sides):
            i, j = (ids.index(side[0]) for side in p.sides)
            sub = [p[k] - 1 for k in ("coefficient", "field") if k in p]
            got = a[(s, i, j, *sub)], a[(s, j, i, *sub)]
        else:
            per_set = a.shape[1]
            sides = result.block_sides(p.block)
            assert sides[p.element % per_set] == p.sides
            assert sides[p.other_element % per_set] == p.sides[::-1]
            got = a[s, p.element % per_set], a[s, p.other_element % per_set]
        want = [result.marker if v is None else v for v in p.final]
        np.testing.assert_array_equal(got, want)
        checked += 1
    assert checked == len(result.pairs)
    assert checked > 0 or not any(b.startswith(("GMELC", "GMENC")) for b in blocks)


def test_a_matrix_block_has_one_n_by_n_matrix_per_data_set(library):
    result = tobrix.Case.from_file(HERE / "cases/water_salts_two_sets.json").run(library=library)
    alpha = result.blocks["GMELCM"]
    assert alpha.shape == (2, 4, 4)
    # H2O-NA+ was given as 0.45 one way in data set 1; GM081 keeps it for both directions.
    assert alpha[0, 1, 0] == alpha[0, 0, 1] == 0.45
    assert result.blocks["GMELCN"].shape == (2, len(result.block_sides("GMELCN")))


def test_without_data_sets_the_component_axes_stay(library):
    case = tobrix.Case(components(("H2O", 0), ("NA+", 1), ("CL-", -1)), ["GM081", "GMSA81", "GM18"],
                       data_sets=0)
    shapes = {name: a.shape for name, a in case.run(library=library).blocks.items()}
    assert shapes["GMELCM"] == (0, 3, 3) and shapes["GMELCN"] == (0, 2)
    assert shapes["GM18_PAIR_188"] == (0, 3, 3, 5) and shapes["GM18_TRIPLE_193"] == (0, 3, 3, 3)
    assert shapes["GMSA81_COEF"] == (0, 3, 5) and shapes["GMSA81_B_SOURCE"] == (3,)
