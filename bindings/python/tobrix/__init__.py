"""tobrix: run tobrix's routines on a case in process, with the engine of tobrix-run.

    import tobrix
    result = tobrix.Case.from_file("examples/mea_co2_water.json").run()
    for w in result.warnings:
        print("\\n".join(w.lines))

Cases are read by the driver's case reader and results are its result structure: a case that
tobrix-run refuses raises CaseError with the same line, and Result.to_json() is what
``tobrix-run --json`` prints. The emulated host state is process-global, so runs are serialized
inside the module; the GIL is released while the routines run.
"""

from ._record import CoverageRecord, NoteRecord, Record, WarningRecord
from ._tobrix import (Case, CaseError, CaseFileNotFoundError, LibraryError, Result, find_library,
                      version)

__all__ = ["Case", "CaseError", "CaseFileNotFoundError", "CoverageRecord", "LibraryError",
           "NoteRecord", "Record", "Result", "WarningRecord", "find_library", "version"]
__version__ = version
