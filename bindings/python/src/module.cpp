// The tobrix Python module: cases in, results out, through the same engine as tobrix-run. Cases
// given as Python values become the JSON a case file holds and go through the engine's case
// reader; results are the engine's Result, and Result.to_json() is the driver's own JSON renderer.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "block_arrays.h"
#include "engine/engine.h"
#include "host_loading.h"
#include "json_convert.h"
#include "run/case_file.h"
#include "run/json_report.h"

namespace py = pybind11;
namespace engine = tobrix::engine;
using json = nlohmann::ordered_json;

namespace tobrix::python {

namespace {

// The emulator's host state is process-global: one run at a time, whatever the thread.
std::mutex& run_mutex() {
    static std::mutex m;
    return m;
}

// Libraries stay loaded once used; guarded by run_mutex().
const engine::Library& loaded_library(const std::string& path) {
    static std::map<std::string, std::unique_ptr<engine::Library>> libraries;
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
    return py::module_::import("tobrix._record").attr(name);
}

class Case {
  public:
    // `text` is read as it stands (its own line numbers in errors); `doc` is the same case as JSON
    // values, kept for changes and for to_dict().
    static Case read(const std::string& text, std::string source) {
        Case c;
        c.parsed_ = std::make_shared<const engine::Case>(engine::read_case(text, source));
        c.doc_ = json::parse(text);
        c.source_ = std::move(source);
        return c;
    }
    static Case from_doc(json doc, std::string source, const engine::ReadOptions& options = {}) {
        Case c;
        c.parsed_ =
            std::make_shared<const engine::Case>(engine::read_case(doc.dump(), source, options));
        c.doc_ = std::move(doc);
        c.source_ = std::move(source);
        return c;
    }

    const json& doc() const { return doc_; }
    const std::string& source() const { return source_; }
    const engine::Case& parsed() const { return *parsed_; }
    std::shared_ptr<const engine::Case> shared() const { return parsed_; }

    // Sets top-level fields; the whole case is read again, and left as it was if refused.
    void update(const json& fields, const engine::ReadOptions& options = {}) {
        json doc = doc_;
        for (const auto& [key, value] : fields.items()) doc[key] = value;
        *this = from_doc(std::move(doc), source_, options);
    }

    void set_block(const std::string& name, const json& value) {
        json doc = doc_;
        if (!doc.contains("blocks") || !doc["blocks"].is_object()) doc["blocks"] = json::object();
        doc["blocks"][name] = value;
        *this = from_doc(std::move(doc), source_);
    }

  private:
    json doc_;
    std::string source_;
    std::shared_ptr<const engine::Case> parsed_;
};

class Result {
  public:
    Result(engine::Result r, std::shared_ptr<const engine::Case> c)
        : result_(std::move(r)), case_(std::move(c)), doc_(run::to_json(result_)) {}

    const engine::Result& result() const { return result_; }
    const engine::Case& source_case() const { return *case_; }
    const json& doc() const { return doc_; }

    // The entries of every routine in one list; `add_routine` puts the routine's name first.
    py::list entries(const char* field, bool add_routine) const {
        const py::object record = record_type();
        // A warning's own record type adds what the JSON leaves to the reader (its components).
        const py::object outer =
            std::string_view(field) == "warnings" ? record_type("WarningRecord") : record;
        py::list all;
        for (const json& r : doc_["routines"])
            for (const json& entry : r[field]) {
                json e = json::object();
                if (add_routine) e["routine"] = r["routine"];
                for (const auto& [k, v] : entry.items()) e[k] = v;
                all.append(outer(from_result_json(e, record)));
            }
        return all;
    }

    const engine::FinalBlock& block(const std::string& name) const {
        for (const engine::FinalBlock& b : result_.blocks)
            if (b.name == name) return b;
        throw py::key_error("no block " + name + " was laid out");
    }

  private:
    engine::Result result_;
    std::shared_ptr<const engine::Case> case_;
    json doc_;
};

json components_json(py::handle components, const std::string& source) {
    // {"H2O": 0, "NA+": 1}, [("H2O", 0), ...] or [{"id": "H2O", "charge": 0}, ...].
    json list = json::array();
    if (py::isinstance<py::dict>(components)) {
        for (auto [id, charge] : components.cast<py::dict>())
            list.push_back({{"id", to_case_json(id, source, "$.components")},
                            {"charge", to_case_json(charge, source, "$.components")}});
        return list;
    }
    if (py::isinstance<py::str>(components) || !py::hasattr(components, "__iter__"))
        return to_case_json(components, source, "$.components");
    std::size_t i = 0;
    for (py::handle item : components) {
        const std::string at = "$.components[" + std::to_string(i++) + "]";
        if ((py::isinstance<py::tuple>(item) || py::isinstance<py::list>(item)) &&
            py::len(item) == 2) {
            const py::sequence pair = item.cast<py::sequence>();
            list.push_back({{"id", to_case_json(pair[0], source, at + ".id")},
                            {"charge", to_case_json(pair[1], source, at + ".charge")}});
        } else {
            list.push_back(to_case_json(item, source, at));
        }
    }
    return list;
}

std::string fspath(py::handle path) {
    return py::str(py::module_::import("os").attr("fspath")(path)).cast<std::string>();
}

Result run(const Case& c, py::object routines, py::object gate, py::object library) {
    // Overrides go through the case reader like the rest of the case.
    std::shared_ptr<const engine::Case> parsed = c.shared();
    if (!routines.is_none() || !gate.is_none()) {
        json fields = json::object();
        if (!routines.is_none())
            fields["routines"] = to_case_json(routines, c.source(), "$.routines");
        if (!gate.is_none()) fields["gate"] = to_case_json(gate, c.source(), "$.gate");
        Case changed = c;
        // The case's blocks stay, whether or not the routines chosen read them.
        engine::ReadOptions keep;
        keep.keep_unused_blocks = !routines.is_none();
        changed.update(fields, keep);
        parsed = changed.shared();
    }
    const std::string path = find_library(library.is_none() ? "" : fspath(library));
    std::optional<engine::Result> r;
    {
        py::gil_scoped_release unlocked;
        const std::lock_guard<std::mutex> one_run_at_a_time(run_mutex());
        r = engine::run_case(*parsed, loaded_library(path));
    }
    return Result(std::move(*r), parsed);
}

} // namespace

} // namespace tobrix::python

using tobrix::python::Case;
using tobrix::python::Result;

PYBIND11_MODULE(_tobrix, m) {
    namespace tp = tobrix::python;
    m.doc() = "The engine of tobrix-run, in process.";

    try {
        tp::make_host_symbols_global();
    } catch (const std::exception& e) {
        throw py::import_error(e.what());
    }

    static py::exception<engine::BadInput> case_error(m, "CaseError", PyExc_ValueError);
    static py::exception<engine::LoadFailure> library_error(m, "LibraryError", PyExc_OSError);
    case_error.doc() =
        "A case that cannot be run. str() is tobrix-run's one line: source, JSON path, what is "
        "wrong; the parts are in .source, .path and .problem.";
    library_error.doc() = "libtobrix.so cannot be loaded, or lacks a routine the case names.";
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const engine::BadInput& e) {
            py::object error = py::reinterpret_borrow<py::object>(case_error)(e.what());
            error.attr("source") = e.source();
            error.attr("path") = e.path();
            error.attr("problem") = e.problem();
            PyErr_SetObject(case_error.ptr(), error.ptr());
        } catch (const engine::LoadFailure& e) {
            PyErr_SetString(library_error.ptr(), e.what());
        }
    });

    py::class_<Case>(m, "Case", R"doc(
A case: components, settings, parameter blocks and the routines to run, as in a case file.

Every way of making or changing a case goes through tobrix-run's case reader, so a case that
exists is one the driver would run; a refused one raises CaseError with the driver's message.
)doc")
        .def(py::init([](py::object components, py::object routines, py::object blocks,
                         py::kwargs settings) {
                 const std::string source = "<case>";
                 json doc = json::object();
                 for (auto [key, value] : settings) {
                     const std::string k = key.cast<std::string>();
                     if (!value.is_none()) doc[k] = tp::to_case_json(value, source, "$." + k);
                 }
                 doc["components"] = tp::components_json(components, source);
                 if (!blocks.is_none())
                     doc["blocks"] = tp::to_case_json(blocks, source, "$.blocks");
                 doc["routines"] = tp::to_case_json(routines, source, "$.routines");
                 return Case::from_doc(std::move(doc), source);
             }),
             py::arg("components"), py::arg("routines"), py::arg("blocks") = py::none(),
             R"doc(
Builds a case in code.

components: {"H2O": 0, "NA+": 1}, [("H2O", 0), ...] or [{"id": "H2O", "charge": 0}, ...].
routines: ["GM081", ...], with or without the TOBRIX_ prefix.
blocks: {"GMELCM": ..., "GMELCN": [...], "448": [...]}, as a case file gives them; lists,
  tuples and NumPy arrays are all taken (GMELCM and NRTL(3): one N x N matrix per data set).
Other keywords are case fields: title, description, data_sets, marker, tolerance, mode,
switches ({71: 1}), designated, delimiter, gate ("yes", "no" or [1, 3]).
A float NaN or infinity is the case file's "nan", "inf" or "-inf"; None is the marker.
)doc")
        .def_static(
            "from_file",
            [](py::object path) {
                const std::string p = tp::fspath(path);
                return Case::read(tobrix::run::read_case_file(p), p);
            },
            py::arg("path"), "Reads a case file; errors name the file as given.")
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
                const std::string key = py::str(name).cast<std::string>();
                c.set_block(key, tp::to_case_json(value, c.source(), "$.blocks." + key));
            },
            py::arg("name"), py::arg("value"),
            "Sets one block by name (\"GMELCN\") or slot (448); the case is read again.")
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
             R"doc(
Lays out the host state, runs the routines and returns a Result.

routines: run these instead of the case's own; gate: overrides the case's gate policy.
library: the libtobrix.so to load; else $TOBRIX_LIBRARY, else the library next to the module, else
the installed one. A library that cannot be loaded or lacks a routine raises LibraryError.

The emulated host state is process-global, so runs are serialized inside the module: a run from
another thread waits for the one in progress. The GIL is released while the routines run.
)doc")
        .def("__repr__", [](const Case& c) {
            return "<tobrix.Case " + c.source() + ": " + std::to_string(c.parsed().counts.n) +
                   " components, " + std::to_string(c.parsed().routines.size()) + " routines>";
        });

    py::class_<Result>(m, "Result", R"doc(
What one run did: the engine's result, as tobrix-run reports it.

Records (tobrix.Record: a dict whose keys are also attributes) have the fields of tobrix-run's JSON
document; parameter values are floats, None for the marker.
)doc")
        .def(
            "to_json", [](const Result& r) { return r.doc().dump(2) + "\n"; },
            "The JSON document, byte for byte what `tobrix-run --json` prints.")
        .def_property_readonly(
            "warnings", [](const Result& r) { return r.entries("warnings", false); },
            "Every warning offered, in order: routine, number, class (also .class_), kind, block, "
            "sides, data_set, value, issued, lines, and .components, the IDs of its pair.")
        .def_property_readonly(
            "pairs", [](const Result& r) { return r.entries("pairs", true); },
            "Every pair of every routine's pair blocks: routine, then the JSON pair fields.")
        .def_property_readonly(
            "changes", [](const Result& r) { return r.entries("changes", true); },
            "Every changed word: routine, then the JSON change fields.")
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
            "The missing-value marker: block arrays hold it where a value is missing.")
        .def_property_readonly(
            "component_ids", [](const Result& r) { return r.source_case().names.ids; },
            "The component IDs, the order of every component axis.")
        .def_property_readonly(
            "blocks",
            [](const Result& r) {
                py::dict d;
                for (const engine::FinalBlock& b : r.result().blocks)
                    d[py::str(b.name)] = tp::block_array(b, r.source_case());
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
Where a value is missing the array holds the marker itself.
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
                   std::to_string(r.result().routines.size()) + " routines, " +
                   std::to_string(s.values_changed) + " values changed, " +
                   std::to_string(s.warnings_issued + s.warnings_not_issued) + " warnings>";
        });

    m.def(
        "find_library",
        [](py::object path) { return tp::find_library(path.is_none() ? "" : tp::fspath(path)); },
        py::arg("path") = py::none(),
        "The libtobrix.so that run() would load: `path`, else $TOBRIX_LIBRARY, else next to the "
        "module, else the installed one. Raises LibraryError when none is found.");
    m.attr("version") = std::string(engine::tool_version());
}
