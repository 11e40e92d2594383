#include "json_convert.h"

#include <cmath>
#include <string_view>

#include "engine/errors.h"

namespace py = pybind11;

namespace tobrix::python {

namespace {

using json = nlohmann::ordered_json;

bool is_parameter_field(std::string_view key) {
    return key == "value" || key == "before" || key == "after" || key == "kept" || key == "given" ||
           key == "final";
}

// The UTF-8 of a str; a lone surrogate (from a file name, say) has none.
std::string utf8(py::handle text, const std::string& source, const std::string& path) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (!data) {
        PyErr_Clear();
        throw engine::BadInput(source, path, "text that is not valid Unicode has no JSON form");
    }
    return std::string(data, static_cast<std::size_t>(size));
}

std::string key_text(py::handle key, const std::string& source, const std::string& path) {
    // Slots and switch words are numbers; JSON keys are text.
    if (py::isinstance<py::str>(key)) return utf8(key, source, path);
    if (py::isinstance<py::int_>(key) && !py::isinstance<py::bool_>(key))
        return py::str(key).cast<std::string>();
    throw engine::BadInput(
        source, path,
        "a key must be text or an integer, not " +
            py::str(py::type::handle_of(key).attr("__name__")).cast<std::string>());
}

} // namespace

json to_case_json(py::handle value, const std::string& source, const std::string& path) {
    if (value.is_none()) return nullptr;
    if (py::isinstance<py::bool_>(value)) return value.cast<bool>();
    if (py::isinstance<py::int_>(value)) {
        try {
            return value.cast<std::int64_t>();
        } catch (const py::cast_error&) {
            throw engine::BadInput(source, path,
                                   "integer out of range: " + py::str(value).cast<std::string>());
        }
    }
    if (py::isinstance<py::float_>(value)) {
        const double v = value.cast<double>();
        if (std::isnan(v)) return "nan";
        if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
        return v;
    }
    if (py::isinstance<py::str>(value)) return utf8(value, source, path);
    // NumPy arrays and scalars (and anything else that offers it) as Python lists and numbers.
    if (py::hasattr(value, "tolist") && !py::isinstance<py::list>(value))
        return to_case_json(value.attr("tolist")(), source, path);
    if (py::isinstance<py::dict>(value)) {
        json j = json::object();
        for (auto [key, item] : value.cast<py::dict>()) {
            const std::string k = key_text(key, source, path);
            j[k] = to_case_json(item, source, path + "." + k);
        }
        return j;
    }
    if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
        json j = json::array();
        std::size_t i = 0;
        for (py::handle item : value)
            j.push_back(to_case_json(item, source, path + "[" + std::to_string(i++) + "]"));
        return j;
    }
    throw engine::BadInput(
        source, path,
        "a " + py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>() +
            " has no JSON form");
}

py::object from_result_json(const json& j, py::handle record_type, bool parameter_value) {
    switch (j.type()) {
    case json::value_t::null:
        return py::none();
    case json::value_t::boolean:
        return py::bool_(j.get<bool>());
    case json::value_t::number_integer:
        return py::int_(j.get<std::int64_t>());
    case json::value_t::number_unsigned:
        return py::int_(j.get<std::uint64_t>());
    case json::value_t::number_float:
        return py::float_(j.get<double>());
    case json::value_t::string:
        // "nan", "inf", "-inf" in a parameter value; any other text stays text.
        if (parameter_value)
            return py::module_::import("builtins").attr("float")(j.get<std::string>());
        return py::str(j.get<std::string>());
    case json::value_t::array: {
        py::list l;
        for (const json& item : j) l.append(from_result_json(item, record_type, parameter_value));
        return l;
    }
    case json::value_t::object: {
        py::dict d;
        for (const auto& [key, item] : j.items())
            d[py::str(key)] = from_result_json(item, record_type, is_parameter_field(key));
        return record_type(d);
    }
    default:
        return py::none();
    }
}

} // namespace tobrix::python
