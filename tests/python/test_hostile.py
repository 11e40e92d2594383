"""Hostile Python values and calls: each attack runs in a fresh interpreter under a memory cap and
a time limit, and must end in its one plain error with the interpreter alive to print after it."""

import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

import tobrix
from conftest import SOURCE_DIR

MEMORY_CAP = 4 << 30
# AddressSanitizer reserves its shadow memory at start, far past any address-space cap: under it
# the attacks run without the cap, and those that need an uninstrumented interpreter are skipped
# (one runs out of memory only under the cap; one converts 33 million values before it stops).
SANITIZED = "libasan" in os.environ.get("LD_PRELOAD", "")
UNSANITIZED_ONLY = {"memory error from the blocks, then del", "one list in a billion places"}
TIME_LIMIT = 120
ALIVE = "interpreter alive"

PRELUDE = f"""
import gc, os, sys, threading
import numpy as np
import tobrix
WATER = [{{"id": "H2O", "charge": 0}}]
EXAMPLE = {str(SOURCE_DIR / "examples/mea_co2_water.json")!r}

def attempt(call):
    try:
        call()
    except BaseException as e:
        print(type(e).__name__ + ": " + str(e)[:300])
    else:
        print("no error")
"""

# name -> (code, the lines it prints before the interpreter says it is alive)
ATTACKS = {
    "list that contains itself": (
        "l = []; l.append(l); attempt(lambda: tobrix.Case(WATER, ['VAQ003'], title=l))",
        ["CaseError: <case>: $.title[0]: a value that contains itself has no JSON form"]),
    "dict that contains itself": (
        "d = {}; d['438'] = d; attempt(lambda: tobrix.Case(WATER, ['VAQ003'], blocks=d))",
        ["CaseError: <case>: $.blocks.438.438: a value that contains itself has no JSON form"]),
    "list 30000 deep": (
        "v = 1.0\nfor _ in range(30000): v = [v]\n"
        "attempt(lambda: tobrix.Case(WATER, ['VAQ003'], blocks={'438': v}))",
        ["CaseError: <case>: $.blocks.438" + "[0]" * 64 + ": values nested more than 64 levels "
         "deep have no place in a case"]),
    "one list in a billion places": (
        "a = [1.0]\nfor _ in range(40): a = [a, a]\n"
        "attempt(lambda: tobrix.Case(WATER, ['VAQ003'], blocks={'438': a}))",
        ["CaseError: <case>: $.blocks.438" + "[0]" * 16 + "[1][0]" * 10 + "[0]" * 3 + "[1]" +
         ": more than 33554432 values, more than any case needs"]),
    "array whose tolist gives itself": (
        "class Loop:\n    def tolist(self): return self\n"
        "attempt(lambda: tobrix.Case(WATER, ['VAQ003'], title=Loop()))",
        ["CaseError: <case>: $.title: a value that contains itself has no JSON form"]),
    "dict emptied while it is converted": (
        "d = {}\nclass Clear:\n    def tolist(self): d.clear(); return 0.5\n"
        "d.update({'438': [Clear(), Clear()], '440': 1})\n"
        "attempt(lambda: tobrix.Case(WATER, ['VAQ003'], blocks=d))",
        ["CaseError: <case>: $.blocks.438: expected 1 word, found 2"]),
    "integer of a million digits": (
        "attempt(lambda: tobrix.Case(WATER, ['VAQ003'], mode=10 ** 1000000))",
        ["CaseError: <case>: $.mode: integer out of range: an integer too long to show"]),
    "uninitialised case": (
        "attempt(lambda: tobrix.Case.__new__(tobrix.Case).run())\n"
        "attempt(lambda: object.__new__(tobrix.Case))",
        ["TypeError: Case(): incompatible function arguments. The following argument types are "
         "supported:\n    1. (components: handle, routines: handle, blocks: handle = None, "
         "**kwargs) -> tobrix.Case\n\nInvoked with: ",
         "TypeError: object.__new__(tobrix.Case) is not safe, use tobrix.Case.__new__()"]),
    "uninitialised result": (
        "attempt(lambda: tobrix.Result.__new__(tobrix.Result).blocks)\n"
        "attempt(lambda: tobrix.Result())\n"
        "import copy; attempt(lambda: copy.copy(tobrix.Case.from_file(EXAMPLE).run()))",
        ["TypeError: a tobrix.Result comes from Case.run()"] * 2 + [
         "TypeError: cannot pickle 'tobrix.Result' object"]),
    "subclassing": (
        "attempt(lambda: type('Mine', (tobrix.Case,), {}))",
        ["TypeError: type 'tobrix.Case' is not an acceptable base type"]),
    "paths with NUL or of the wrong type": (
        "for p in ['a.json\\0x', b'a.json\\0x', 3, None, ['a.json']]:\n"
        "    attempt(lambda: tobrix.Case.from_file(p))\n"
        "attempt(lambda: tobrix.Case.from_file(EXAMPLE).run(library='lib\\0x.so'))",
        ["CaseError: a.json\\x00x: the case file's name holds a NUL byte"] * 2 + [
         "TypeError: expected str, bytes or os.PathLike object, not " + t
         for t in ("int", "NoneType", "list")] + [
         "CaseError: lib\\x00x.so: the library path holds a NUL byte"]),
    "memory error from the blocks, then del": (
        "import resource\n"
        "big = tobrix.Case.from_json('{\"components\": [%s], \"routines\": [\"GM18\"], "
        "\"data_sets\": 4}' % ','.join('{\"id\": \"C%d\", \"charge\": 0}' % i for i in range(50)))"
        ".run()\n"
        "used = int(open('/proc/self/statm').read().split()[0]) * 4096\n"
        "_, hard = resource.getrlimit(resource.RLIMIT_AS)\n"
        "resource.setrlimit(resource.RLIMIT_AS, (used + (64 << 20), hard))\n"
        "keep, failed = [], 0\n"
        "while not failed:\n"
        "    try:\n"
        "        keep.append(big.blocks); keep.append(big.pairs)\n"
        "    except MemoryError:\n"
        "        failed += 1\n"
        "del big, keep\ngc.collect()\n"
        "resource.setrlimit(resource.RLIMIT_AS, (hard, hard))\n"
        "print(repr(tobrix.Case.from_file(EXAMPLE).run()))",
        ["<tobrix.Result " + str(SOURCE_DIR / "examples/mea_co2_water.json") + ": 2 routines, "
         "9 values changed, 6 warnings>"]),
    "a pipe read while other threads run": (
        "fifo = os.path.join(os.environ['ATTACK_DIR'], 'case.fifo'); os.mkfifo(fifo)\n"
        "got = []\n"
        "t = threading.Thread(target=lambda: got.append(tobrix.Case.from_file(fifo)))\n"
        "t.start()\n"
        "# This thread opens the pipe, which it can only do while the reader waits without the GIL.\n"
        "with open(fifo, 'w') as f: f.write(open(EXAMPLE).read())\n"
        "t.join(); print(got[0].component_ids[:2])",
        ["['H2O', 'MEA']"]),
    "Ctrl-C in the middle of a run": (
        "lib = os.environ['TOBRIX_INTERRUPTING_LIBRARY']\n"
        "case = tobrix.Case(WATER, ['VAQ003', 'VAQ003', 'VAQ003'])\n"
        "attempt(lambda: case.run(library=lib))\n"
        "print(repr(tobrix.Case(WATER, ['VAQ003']).run()))",
        ["KeyboardInterrupt: ",
         "<tobrix.Result <case>: 1 routine, 0 values changed, 0 warnings>"]),
}


def run_attack(code, tmp_path):
    def capped():
        import resource
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY_CAP, MEMORY_CAP))

    script = PRELUDE + "\n" + textwrap.dedent(code) + f"\nprint({ALIVE!r})\n"
    env = dict(os.environ, PYTHONPATH=str(Path(tobrix.__file__).resolve().parents[1]),
               ATTACK_DIR=str(tmp_path))
    return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=TIME_LIMIT, preexec_fn=None if SANITIZED else capped, env=env,
                          check=False)


@pytest.mark.parametrize("name", ATTACKS)
def test_an_attack_ends_in_its_plain_error_with_the_interpreter_alive(name, tmp_path):
    if SANITIZED and name in UNSANITIZED_ONLY:
        pytest.skip("needs an interpreter without the sanitizer")
    code, lines = ATTACKS[name]
    p = run_attack(code, tmp_path)
    assert p.returncode == 0, p.stderr[-2000:]
    out = p.stdout.split("\n")
    assert out[-2:] == [ALIVE, ""], p.stdout[-2000:]
    assert "\n".join(out[:-2]) == "\n".join(lines)
