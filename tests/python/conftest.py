"""Shared fixtures: the source tree, tobrix-run to compare against, the library both load."""

import json
import os
import re
import subprocess
from pathlib import Path

import pytest

import tobrix

SOURCE_DIR = Path(os.environ.get("TOBRIX_SOURCE_DIR", Path(__file__).resolve().parents[2]))
HERE = Path(__file__).resolve().parent


@pytest.fixture(scope="session")
def library():
    return tobrix.find_library()


@pytest.fixture(scope="session")
def driver(library):
    """Runs tobrix-run with the module's library; returns (exit code, stdout, stderr)."""
    exe = os.environ.get("TOBRIX_RUN")
    if not exe:
        pytest.skip("TOBRIX_RUN names no tobrix-run")

    def run(*args, cwd=SOURCE_DIR, lib=library):
        p = subprocess.run([exe, "--library", lib, *map(str, args)], cwd=cwd,
                           capture_output=True, text=True, check=False)
        return p.returncode, p.stdout, p.stderr

    return run


@pytest.fixture
def in_source_dir(monkeypatch):
    monkeypatch.chdir(SOURCE_DIR)


def document(result, drop=("source",)):
    doc = without_locations(json.loads(result.to_json()))
    for key in drop:
        doc.pop(key)
    return doc


def without_locations(doc):
    """A result document less the places in the case file: a case the module reads again from
    Python values (a dict, changed fields, a gate) has no file to point into."""
    def strip(v):
        if isinstance(v, dict):
            out = {k: strip(x) for k, x in v.items() if k not in ("line", "column")}
            if isinstance(out.get("message"), str):
                out["message"] = re.sub(r" \(at \d+:\d+\)", "", out["message"])
            return out
        return [strip(x) for x in v] if isinstance(v, list) else v
    return strip(json.loads(doc) if isinstance(doc, str) else doc)

def components(*pairs):
    """The components list of a case file from (ID, charge) pairs."""
    return [{"id": i, "charge": q} for i, q in pairs]
