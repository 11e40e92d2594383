// The tobrix Python module: cases in, results out, through the same engine as tobrix-run. Cases
// given as Python values become the JSON a case file holds and go through the engine's case
// reader; results are the engine's Result, and Result.to_json() is the driver's own JSON renderer.
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "block_arrays.h"
#include "engine/block_forms.h"
#include "engine/engine.h"
#include "host_loading.h"
#include "json_convert.h"
#include "run/case_file.h"
#include "run/html/html_report.h"
#include "run/json_report.h"

namespace py = pybind11;
namespace engine = tobrix::engine;
using json = nlohmann::ordered_json;

namespace tobrix::python {

namespace {

// The emulator's host state is process-global: one run at a time, whatever the thread.
std::mutex& run_mutex() {
    // A function-local static is constructed on first use, and C++ makes that construction safe
    // when several threads arrive at once.
    static std::mutex m;
    return m;
}

// Libraries stay loaded once used; guarded by run_mutex().
const engine::Library& loaded_library(const std::string& path) {
    static std::map<std::string, std::unique_ptr<engine::Library>> libraries;
    // operator[] adds an empty entry before the load is tried. The catch below takes it out again,
    // so the map keeps only libraries that did load, and a later call with the same path tries
    // afresh. The key is the path text, so two spellings of one file get two entries.
    std::unique_ptr<engine::Library>& slot = libraries[path];
    if (!slot) {
        try {
            slot = std::make_unique<engine::Library>(path);
        } catch (...) {
            libraries.erase(path);
            throw;
        }
    }
    return *slot;
}

py::object record_type(const char* name = "Record") {
    // Looked up at each call, after the first from Python's own module cache, so no static here
    // holds a Python object beyond the life of the interpreter.
    return py::module_::import("tobrix._record").attr(name);
}

class Case {
  public:
    // `text` is read as it stands (its own line numbers in errors); `doc` is the same case as JSON
    // values, kept for changes and for to_dict().
    // Pure C++ (no Python object is touched): callers may run it without the GIL.
    static Case read(const std::string& text, std::string source) {
        Case c;
        c.parsed_ = std::make_shared<const engine::Case>(engine::read_case(text, source));
        c.doc_ = json::parse(text);
        c.source_ = std::move(source);
        return c;
    }
    static Case from_doc(json doc, std::string source, engine::ReadOptions options = {}) {
        Case c;
        options.locate = false; // the text is the module's own rendering of Python values
        c.parsed_ =
            std::make_shared<const engine::Case>(engine::read_case(doc.dump(), source, options));
        c.doc_ = std::move(doc);
        c.source_ = std::move(source);
        return c;
    }

    const json& doc() const { return doc_; }
    const std::string& source() const { return source_; }
    const engine::Case& parsed() const { return *parsed_; }
    // Shared ownership lets a run and its Result go on using this parsed case after the Case has
    // been changed or destroyed.
    std::shared_ptr<const engine::Case> shared() const { return parsed_; }

    // Sets top-level fields; the whole case is read again, and left as it was if refused.
    void update(const json& fields, const engine::ReadOptions& options = {}) {
        // Works on a copy: if from_doc() throws, the assignment never happens and the case stays
        // as it was. A field is replaced whole, not merged, so updating blocks with one block
        // drops the others; set_block() is the way to change a single one. A null value is stored
        // as null and does not remove the field.
        json doc = doc_;
        for (const auto& [key, value] : fields.items()) doc[key] = value;
        *this = from_doc(std::move(doc), source_, options);
    }

    void set_block(const std::string& name, const json& value) {
        json doc = doc_;
        // A missing or null blocks field becomes an empty object first, so that the name below can
        // be added to it.
        if (!doc.contains("blocks") || !doc["blocks"].is_object()) doc["blocks"] = json::object();
        doc["blocks"][name] = value;
        *this = from_doc(std::move(doc), source_);
    }

    Case() = default;
    Case(const Case&) = default;
    Case(Case&&) = default;
    Case& operator=(const Case&) = default;
    Case& operator=(Case&& other) noexcept {
        release(doc_); // the old document goes without a stack of its own
        doc_ = std::move(other.doc_);
        source_ = std::move(other.source_);
        parsed_ = std::move(other.parsed_);
        return *this;
    }
    ~Case() { release(doc_); }

  private:
    json doc_;
    std::string source_;
    std::shared_ptr<const engine::Case> parsed_;
};

class Result {
  public:
    Result(engine::Result r, std::shared_ptr<const engine::Case> c, bool nan_for_missing)
        : result_(std::move(r)), case_(std::move(c)), doc_(run::to_json(result_)),
          missing_(nan_for_missing ? std::numeric_limits<double>::quiet_NaN() : case_->marker) {}

    const engine::Result& result() const { return result_; }
    // What a missing word holds in the block arrays: the marker, or NaN.
    double missing() const { return missing_; }
    const engine::Case& source_case() const { return *case_; }
    const json& doc() const { return doc_; }

    // The entries of every routine in one list, each of the record type `type`; `add_routine`
    // puts the routine's name first.
    py::list entries(const char* field, bool add_routine, const char* type = "Record") const {
        const py::object record = record_type(), outer = record_type(type);
        py::list all;
        for (const json& r : doc_["routines"])
            for (const json& entry : r[field])
                all.append(outer(fields(entry, add_routine ? &r["routine"] : nullptr, record)));
        return all;
    }

    // The entries of a list of the document's top level, each of the record type `type`.
    py::list top_level(const char* field, const char* type) const {
        const py::object record = record_type(), outer = record_type(type);
        py::list all;
        for (const json& entry : doc_[field]) all.append(outer(fields(entry, nullptr, record)));
        return all;
    }

    // Searches by exact name. The reference points into result_ and is valid only as long as this
    // Result lives; an unknown name becomes a Python KeyError.
    const engine::FinalBlock& block(const std::string& name) const {
        for (const engine::FinalBlock& b : result_.blocks)
            if (b.name == name) return b;
        throw py::key_error("no block " + name + " was laid out");
    }

  private:
    // An entry's fields, `routine` first when given. Made as Python values straight away: no
    // document is built that a failure would have to destroy.
    static py::dict fields(const json& entry, const json* routine, const py::object& record) {
        py::dict d;
        if (routine) d["routine"] = from_result_json(*routine, record);
        for (const auto& [k, v] : entry.items())
            d[py::str(k)] = from_result_json(v, record, is_parameter_field(k));
        return d;
    }

    engine::Result result_;
    std::shared_ptr<const engine::Case> case_;
    json doc_;
    double missing_;

  public:
    Result(const Result&) = delete;
    Result(Result&&) = default;
    Result& operator=(const Result&) = delete;
    Result& operator=(Result&&) = delete;
    ~Result() { release(doc_); }
};

// A path as the file system takes it (str, bytes or os.PathLike: os.fsencode's TypeError for
// anything else), and the same path as text for messages.
struct FilePath {
    std::string bytes, text;
};

FilePath file_path(py::handle path, const char* what) {
    const py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
    FilePath p{encoded, py::str(encoded.attr("decode")("utf-8", "backslashreplace"))};
    // The C library would read the name only up to the NUL: another file.
    if (p.bytes.find('\0') != std::string::npos)
        throw engine::BadInput(p.text, "", std::string(what) + " holds a NUL byte");
    return p;
}

std::string library_path(py::handle library) {
    return find_library(library.is_none() ? "" : file_path(library, "the library path").bytes);
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A block given as a NumPy array is checked by its shape, which says more than nested lists'
// lengths: a block that takes matrices takes (S, N, N), or (N, N) in a case of one data set.
void check_shape(const std::string& key, py::handle value, const engine::Counts& counts,
                 const std::string& source, const std::string& path) {
    if (!engine::takes_matrices(key) || !py::isinstance<py::array>(value)) return;
    const auto a = py::reinterpret_borrow<py::array>(value);
    const std::vector<py::ssize_t> shape(a.shape(), a.shape() + a.ndim());
    const py::ssize_t s = counts.s, n = counts.n;
    if (shape == std::vector<py::ssize_t>{s, n, n} || (s == 1 && shape == std::vector{n, n}))
        return;
    const std::string set = std::to_string(s), size = std::to_string(n);
    std::string expected = "(" + set + ", " + size + ", " + size + ")";
    if (s == 1) expected += " or (" + size + ", " + size + ")";
    throw engine::BadInput(source, path,
                           "expected shape " + expected + ", got " +
                               py::str(py::tuple(py::cast(shape))).cast<std::string>());
}

json block_json(const std::string& key, py::handle value, const engine::Counts& counts,
                const std::string& source) {
    const std::string path = "$.blocks." + key;
    check_shape(key, value, counts, source, path);
    return to_case_json(value, source, path);
}

Case make_case(py::handle components, py::handle routines, py::handle blocks, py::kwargs settings) {
    const std::string source = "<case>";
    json doc = json::object();
    for (auto [key, value] : settings) {
        const std::string k = key_text(key, source, "$");
        if (!value.is_none()) doc[k] = to_case_json(value, source, "$." + k);
    }
    doc["components"] = to_case_json(components, source, "$.components");
    doc["routines"] = to_case_json(routines, source, "$.routines");
    if (blocks.is_none()) return Case::from_doc(std::move(doc), source);
    // Shapes are checked against the counts of the case the blocks go into.
    const engine::Counts counts = Case::from_doc(doc, source).parsed().counts;
    if (py::isinstance<py::dict>(blocks)) {
        json given = json::object();
        for (auto [name, value] : py::reinterpret_borrow<py::dict>(blocks)) {
            const std::string k = key_text(name, source, "$.blocks");
            given[k] = block_json(k, value, counts, source);
        }
        doc["blocks"] = std::move(given);
    } else {
        doc["blocks"] = to_case_json(blocks, source, "$.blocks");
    }
    return Case::from_doc(std::move(doc), source);
}

// The C++ run-time keeps each thread's exception state in thread-local storage that the loader
// allocates on the thread's first throw; were that a std::bad_alloc under memory pressure, the
// loader would end the process. Taken here, on import and before each run, it is there already.
void exceptions_ready() {
    // Stored, or the compiler would drop a call whose declaration says it has no effects.
    volatile int in_flight = std::uncaught_exceptions();
    (void)in_flight;
}

// Thrown from inside a run, where the GIL is not held, when a signal's handler raised: the error
// it set is raised once the GIL is back.
struct Interrupted {};

Result run(const Case& c, py::object routines, py::object gate, py::object library,
           const std::string& missing) {
    exceptions_ready();
    if (missing != "marker" && missing != "nan")
        throw py::value_error("missing takes \"marker\" or \"nan\", not \"" + missing + "\"");
    // Overrides go through the case reader like the rest of the case, with its rules.
    std::shared_ptr<const engine::Case> parsed = c.shared();
    if (!routines.is_none() || !gate.is_none()) {
        json fields = json::object();
        if (!routines.is_none())
            fields["routines"] = to_case_json(routines, c.source(), "$.routines");
        if (!gate.is_none()) fields["gate"] = to_case_json(gate, c.source(), "$.gate");
        Case changed = c;
        changed.update(fields);
        parsed = changed.shared();
    }
    const std::string path = library_path(library);
    engine::RunOptions options;
    // Ctrl-C and other signals' handlers run between routines.
    options.before_routine = [] {
        const py::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0) throw Interrupted{};
    };
    std::optional<engine::Result> r;
    try {
        const py::gil_scoped_release unlocked;
        const std::lock_guard<std::mutex> one_run_at_a_time(run_mutex());
        r = engine::run_case(*parsed, loaded_library(path), options);
    } catch (const Interrupted&) {
        throw py::error_already_set();
    }
    return Result(std::move(*r), parsed, missing == "nan");
}

// Instances of these types come only from the module's functions: __new__ alone would give Python
// an object that holds no C++ value yet. A Case's __new__ makes the whole case; its __init__,
// which pybind11 skips for an instance already made, keeps the signature for help().
// Set once on import and kept for the life of the process (never released after the interpreter
// has gone).
PyObject* case_factory = nullptr;

extern "C" PyObject* new_case(PyTypeObject*, PyObject* args, PyObject* kwargs) {
    return PyObject_Call(case_factory, args, kwargs);
}

extern "C" PyObject* new_result(PyTypeObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_TypeError, "a tobrix.Result comes from Case.run()");
    return nullptr;
}

} // namespace

} // namespace tobrix::python

using tobrix::python::Case;
using tobrix::python::Result;

PYBIND11_MODULE(_tobrix, m) {
    namespace tp = tobrix::python;
    m.doc() = "The engine of tobrix-run, in process.";
    tp::exceptions_ready();

    try {
        tp::make_host_symbols_global();
    } catch (const std::exception& e) {
        throw py::import_error(e.what());
    }

    // Named as the package shows them, in reprs and in help()'s signatures.
    static py::exception<engine::BadInput> case_error(m, "CaseError", PyExc_ValueError);
    static py::exception<engine::LoadFailure> library_error(m, "LibraryError", PyExc_OSError);
    case_error.attr("__module__") = "tobrix";
    library_error.attr("__module__") = "tobrix";
    case_error.doc() =
        "A case that cannot be run. str() is tobrix-run's one line: source (with the line and "
        "column in it, when known), JSON path, what is wrong; the parts are in .source, .line, "
        ".column (0 when unknown), .path and .problem.";
    library_error.doc() = "libtobrix.so cannot be loaded, or lacks a routine the case names.";
    // A case file that does not exist is a CaseError and a FileNotFoundError, with the line of
    // tobrix-run as its text.
    static const py::handle file_not_found =
        py::module_::import("builtins")
            .attr("type")(
                "CaseFileNotFoundError",
                py::make_tuple(case_error, py::handle(PyExc_FileNotFoundError)),
                py::dict(py::arg("__module__") = "tobrix",
                         py::arg("__doc__") = "A case file that does not exist.",
                         py::arg("__str__") = py::handle(PyExc_BaseException).attr("__str__")))
            .release();
    m.attr("CaseFileNotFoundError") = file_not_found;
    py::register_exception_translator([](std::exception_ptr p) {
        // A message may hold bytes that are not UTF-8 (from a file name): escaped, never lost.
        const auto text = [](const std::string& s) {
            return py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
                s.data(), static_cast<Py_ssize_t>(s.size()), "backslashreplace"));
        };
        const auto raise = [text](py::handle type, const engine::BadInput& e) {
            py::object error = py::reinterpret_borrow<py::object>(type)(text(e.what()));
            error.attr("source") = text(e.source());
            error.attr("line") = e.where().line;
            error.attr("column") = e.where().column;
            error.attr("path") = text(e.path());
            error.attr("problem") = text(e.problem());
            return error;
        };
        try {
            if (p) std::rethrow_exception(p);
        } catch (const tobrix::run::UnreadableCaseFile& e) {
            const bool absent = e.error() == ENOENT;
            py::object error = raise(absent ? file_not_found : py::handle(case_error), e);
            if (absent) {
                error.attr("errno") = e.error();
                error.attr("strerror") = std::strerror(e.error());
                error.attr("filename") = text(e.source());
            }
            PyErr_SetObject(py::type::handle_of(error).ptr(), error.ptr());
        } catch (const engine::BadInput& e) {
            PyErr_SetObject(case_error.ptr(), raise(case_error, e).ptr());
        } catch (const engine::LoadFailure& e) {
            PyErr_SetObject(library_error.ptr(), text(e.what()).ptr());
        }
    });

    // Result first, so that the signatures of Case's methods name it.
    py::class_<Result> result_class(m, "Result", py::is_final(),
                                    py::custom_type_setup([](PyHeapTypeObject* t) {
                                        t->ht_type.tp_new = tp::new_result;
                                        t->ht_type.tp_name = "tobrix.Result";
                                    }),
                                    R"doc(
What one run did: the engine's result, as tobrix-run reports it.

Records (tobrix.Record: a dict whose keys are also attributes) have the fields of tobrix-run's JSON
document; parameter values are floats, None for the marker.
)doc");
    result_class.attr("__module__") = "tobrix";
    py::class_<Case> case_class(m, "Case", py::is_final(),
                                py::custom_type_setup([](PyHeapTypeObject* t) {
                                    t->ht_type.tp_new = tp::new_case;
                                    t->ht_type.tp_name = "tobrix.Case";
                                }),
                                R"doc(
A case: components, settings, parameter blocks and the routines to run, as in a case file.

Every way of making or changing a case goes through tobrix-run's case reader, so a case that
exists is one the driver would run; a refused one raises CaseError with the driver's message.
)doc");
    case_class.attr("__module__") = "tobrix";
    tp::case_factory = py::cpp_function(&tp::make_case, py::name("Case"), py::arg("components"),
                                        py::arg("routines"), py::arg("blocks") = py::none())
                           .release()
                           .ptr();

    case_class
        .def(py::init(&tp::make_case), py::arg("components"), py::arg("routines"),
             py::arg("blocks") = py::none(),
             R"doc(
Builds a case in code, with a case file's rules.

components: [{"id": "H2O", "charge": 0}, ...], as a case file lists them.
routines: ["GM081", ...], with or without the TOBRIX_ prefix.
blocks: {"GMELCM": ..., "GMELCN": [...], "448": [...]}, as a case file gives them; lists,
  tuples and NumPy arrays are all taken. A block that takes matrices (GMELCM, NRTL(3)) takes an
  (S, N, N) array, or an (N, N) one in a case of one data set. A block that none of the routines
  reads is refused, as in a case file.
Other keywords are case fields: title, description, data_sets, marker, tolerance, mode,
switches ({71: 1}), designated, delimiter, gate ("yes", "no" or [1, 3]).
A float NaN or infinity is the case file's "nan", "inf" or "-inf"; None is the marker.
)doc")
        .def_static(
            "from_file",
            [](py::handle path) {
                const tp::FilePath p = tp::file_path(path, "the case file's name");
                // A file may take long to read (a pipe, a slow disk): other threads run meanwhile.
                const py::gil_scoped_release unlocked;
                return Case::read(tobrix::run::read_case_file(p.bytes), p.text);
            },
            py::arg("path"),
            "Reads a case file; errors name the file as given. A file that does not exist raises "
            "CaseFileNotFoundError, both a CaseError and a FileNotFoundError.")
        .def_static(
            "from_json",
            [](const std::string& text, const std::string& source) {
                return Case::read(text, source);
            },
            py::arg("text"), py::arg("source") = "<json>",
            "Reads a case from JSON text; `source` names it in errors and in the result.")
        .def_static(
            "from_dict",
            [](py::handle d, const std::string& source) {
                return Case::from_doc(tp::to_case_json(d, source), source);
            },
            py::arg("case"), py::arg("source") = "<dict>",
            "Reads a case from Python values laid out as a case file (a dict).")
        .def(
            "set_block",
            [](Case& c, py::handle name, py::handle value) {
                const std::string key = tp::key_text(name, c.source(), "$.blocks");
                c.set_block(key, tp::block_json(key, value, c.parsed().counts, c.source()));
            },
            py::arg("name"), py::arg("value"),
            "Sets one block by name (\"GMELCN\") or slot (448); the case is read again. A block "
            "that takes matrices takes an (S, N, N) array, or an (N, N) one for one data set.")
        .def(
            "update",
            [](Case& c, py::kwargs fields) { c.update(tp::to_case_json(fields, c.source())); },
            "Sets case fields (data_sets=2, gate=\"no\", routines=[...]); the case is read again.")
        .def(
            "to_dict",
            [](const Case& c) { return tp::from_result_json(c.doc(), py::dict().get_type()); },
            "The case as Python values, as a case file holds it.")
        .def(
            "to_json", [](const Case& c) { return c.doc().dump(2) + "\n"; },
            "The case as the text of a case file.")
        .def_property_readonly("source", &Case::source, "Where the case came from.")
        .def_property_readonly(
            "title", [](const Case& c) { return c.parsed().title; }, "The title, \"\" if none.")
        .def_property_readonly(
            "component_ids", [](const Case& c) { return c.parsed().names.ids; },
            "The component IDs in order.")
        .def_property_readonly(
            "routines",
            [](const Case& c) {
                std::vector<std::string> names;
                for (const auto* r : c.parsed().routines) names.emplace_back(r->name);
                return names;
            },
            "The routines the case runs, in order, with their TOBRIX_ prefix.")
        .def("run", &tp::run, py::arg("routines") = py::none(), py::kw_only(),
             py::arg("gate") = py::none(), py::arg("library") = py::none(),
             py::arg("missing") = "marker",
             R"doc(
Lays out the host state, runs the routines and returns a Result.

routines: run these instead of the case's own, with the case file's rules (a block that none of
them reads is refused); gate: overrides the case's gate policy.
missing: what a missing value is in Result.blocks, "marker" (the marker itself, the words as the
host holds them) or "nan".
library: the libtobrix.so to load; else $TOBRIX_LIBRARY, else the library next to the module, else
the installed one. A library that cannot be loaded or lacks a routine raises LibraryError.

The emulated host state is process-global, so runs are serialized inside the module: a run from
another thread waits for the one in progress. The GIL is released while the routines run, and
signal handlers (Ctrl-C's KeyboardInterrupt) run between routines.
)doc")
        .def("__repr__", [](const Case& c) {
            return "<tobrix.Case " + c.source() + ": " +
                   tp::plural(c.parsed().components.size(), "component", "components") + ", " +
                   tp::plural(c.parsed().routines.size(), "routine", "routines") + ">";
        });

    result_class
        .def(
            "_repr_html_", [](const Result& r) { return tobrix::run::html_fragment(r.result()); },
            "The run as tobrix-run's HTML page draws it, as a fragment: a notebook's rich display.")
        .def(
            "to_json", [](const Result& r) { return r.doc().dump(2) + "\n"; },
            "The JSON document, byte for byte what `tobrix-run --json` prints.")
        .def_property_readonly(
            "warnings",
            [](const Result& r) { return r.entries("warnings", false, "WarningRecord"); },
            "Every warning offered, in order: routine, number, class (also .class_), kind, block, "
            "sides, data_set, value, issued, lines, and .components, the IDs of its pair.")
        .def_property_readonly(
            "pairs", [](const Result& r) { return r.entries("pairs", true); },
            "Every pair of every routine's pair blocks: routine, then the JSON pair fields.")
        .def_property_readonly(
            "changes", [](const Result& r) { return r.entries("changes", true); },
            "Every changed word: routine, then the JSON change fields.")
        .def_property_readonly(
            "notes", [](const Result& r) { return r.top_level("notes", "NoteRecord"); },
            "The engine's own findings, beside the host's warnings: kind (\"conflict\", ...), "
            "routine (None for the case alone), element, values, line and column (None for a case "
            "from no file) and message, as in the JSON document.")
        .def_property_readonly(
            "coverage",
            [](const Result& r) { return r.entries("coverage", true, "CoverageRecord"); },
            "Per routine and pair block family, which pairs the routines visit and which the case "
            "gave: routine, then the JSON coverage fields; one_direction, both_directions and "
            "not_given index that routine's pairs (Result.routines[k].pairs).")
        .def_property_readonly(
            "routines",
            [](const Result& r) {
                return tp::from_result_json(r.doc()["routines"], tp::record_type());
            },
            "One record per routine run: warnings, changes, pairs, sibling_calls, summary.")
        .def_property_readonly(
            "summary",
            [](const Result& r) {
                return tp::from_result_json(r.doc()["summary"], tp::record_type());
            },
            "The routines' summaries added up.")
        .def_property_readonly(
            "settings",
            [](const Result& r) {
                return tp::from_result_json(r.doc()["settings"], tp::record_type());
            },
            "The settings the run used.")
        .def_property_readonly(
            "size_cells",
            [](const Result& r) {
                return tp::from_result_json(r.doc()["size_cells"], py::dict().get_type());
            },
            "NM, NC, NA, R1, R2, R3 as the routines left them.")
        .def_property_readonly(
            "source", [](const Result& r) { return r.result().source; }, "The case's source.")
        .def_property_readonly(
            "title", [](const Result& r) { return r.result().title; }, "The title, \"\" if none.")
        .def_property_readonly(
            "library", [](const Result& r) { return r.result().library; },
            "Path of the library that ran.")
        .def_property_readonly(
            "marker", [](const Result& r) { return r.source_case().marker; },
            "The missing-value marker: block arrays hold it where a value is missing, unless the "
            "run was given missing=\"nan\".")
        .def_property_readonly(
            "component_ids", [](const Result& r) { return r.source_case().names.ids; },
            "The component IDs, the order of every component axis.")
        .def_property_readonly(
            "blocks",
            [](const Result& r) {
                py::dict d;
                for (const engine::FinalBlock& b : r.result().blocks)
                    d[py::str(b.name)] = tp::block_array(b, r.source_case(), r.missing());
                return d;
            },
            R"doc(
Every block laid out, as the routines left it: block name -> NumPy array (float64).

Component axes follow component_ids; S is the number of data sets.
  per-component values: (N,) without data sets, (S, N), (S, N, 5) coefficients, (S, N, 2) or
    (S, N, 3) words;
  matrices: (S, N, N), [s, i, j] the value of pair i-j; (S, N, N, 5) coefficients; NRTL records
    (S, N, N, 8), NRTL(3) at [..., 2]; triples (S, N, N, N);
  packed electrolyte pair blocks (GMELCN, GMENCN): (S, L), one data set's L pairs in store
    order, named by block_sides(name).
Where a value is missing the array holds the marker itself, or NaN after run(missing="nan").
)doc")
        .def(
            "block_sides",
            [](const Result& r, const std::string& name) {
                return tp::block_sides(r.block(name), r.source_case());
            },
            py::arg("name"),
            "The sides of each element of one data set's part of a block, in store order.")
        .def(
            "to_dataframe",
            [](const Result& r, const std::string& what) {
                if (what != "pairs" && what != "changes" && what != "warnings")
                    throw py::value_error("to_dataframe takes \"pairs\", \"changes\" or "
                                          "\"warnings\", not \"" +
                                          what + "\"");
                py::module_ pandas;
                try {
                    pandas = py::module_::import("pandas");
                } catch (const py::error_already_set&) {
                    throw py::import_error("to_dataframe needs pandas, which is not installed");
                }
                py::list records = r.entries(what.c_str(), what != "warnings");
                return pandas.attr("json_normalize")(records);
            },
            py::arg("what") = "pairs",
            "The pairs, changes or warnings as a pandas DataFrame (needs pandas); nested fields "
            "become columns such as element.block.")
        .def("__repr__", [](const Result& r) {
            const engine::Summary& s = r.result().summary;
            return "<tobrix.Result " + r.result().source + ": " +
                   tp::plural(r.result().routines.size(), "routine", "routines") + ", " +
                   tp::plural(static_cast<std::size_t>(s.values_changed), "value changed",
                              "values changed") +
                   ", " +
                   tp::plural(static_cast<std::size_t>(s.warnings_issued + s.warnings_not_issued),
                              "warning", "warnings") +
                   ">";
        });

    m.def(
        "find_library", [](py::handle path) { return tp::library_path(path); },
        py::arg("path") = py::none(),
        "The libtobrix.so that run() would load: `path`, else $TOBRIX_LIBRARY, else next to the "
        "module, else the installed one. Raises LibraryError when none is found.");
    m.attr("version") = std::string(engine::tool_version());
}
