"""Runs from several Python threads are serialized inside the module and each gets its own case's
result."""

import threading

import tobrix
from conftest import SOURCE_DIR

PATHS = [SOURCE_DIR / "examples/mea_co2_water.json",
         SOURCE_DIR / "examples/sodium_chloride_sulfate.json"]


def test_runs_from_two_threads_both_give_their_cases_result(library):
    cases = [tobrix.Case.from_file(p) for p in PATHS]
    want = [c.run(library=library).to_json() for c in cases]
    got = [[], []]
    errors = []

    def worker(k):
        try:
            for _ in range(30):
                got[k].append(cases[k].run(library=library).to_json())
        except Exception as e:  # reported below, with the thread that raised it
            errors.append((k, e))

    threads = [threading.Thread(target=worker, args=(k,)) for k in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    for k in range(2):
        assert got[k] == [want[k]] * 30
