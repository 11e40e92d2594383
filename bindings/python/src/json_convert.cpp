#include "json_convert.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>
#include <vector>

#include "engine/errors.h"

namespace py = pybind11;

namespace tobrix::python {

namespace {

using json = nlohmann::ordered_json;

// The UTF-8 of a str; a lone surrogate (from a file name, say) has none.
std::string utf8(py::handle text, const std::string& source, const std::string& path) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (!data) {
        // The failed call leaves a Python error set; it has to go before a C++ exception takes its
        // place, or the two would be pending together.
        PyErr_Clear();
        throw engine::BadInput(source, path, "text that is not valid Unicode has no JSON form");
    }
    // The explicit size keeps text with an embedded NUL whole.
    return std::string(data, static_cast<std::size_t>(size));
}

// Empties a document being built when building it fails (a MemoryError, say), so that unwinding
// destroys it without allocating (see release()).
class ReleaseOnFailure {
  public:
    explicit ReleaseOnFailure(json& j) : j_(j), failures_(std::uncaught_exceptions()) {}
    ~ReleaseOnFailure() {
        if (std::uncaught_exceptions() > failures_) release(j_);
    }
    ReleaseOnFailure(const ReleaseOnFailure&) = delete;
    ReleaseOnFailure& operator=(const ReleaseOnFailure&) = delete;

  private:
    json& j_;
    int failures_;
};

// Converts one value, keeping the containers it is inside: a value nested deeper than any case
// needs, or one that contains itself, is refused before it exhausts the stack.
class Converter {
  public:
    Converter(const std::string& source, std::size_t max_values)
        : source_(source), max_values_(max_values) {}

    json convert(py::handle value, const std::string& path) {
        // One object in many places (a = [a, a], again and again) is as many values as places.
        if (++values_ > max_values_)
            throw engine::BadInput(source_, path,
                                   "more than " + std::to_string(max_values_) +
                                       " values, more than any case needs");
        if (value.is_none()) return nullptr;
        if (py::isinstance<py::bool_>(value)) return value.ptr() == Py_True;
        if (py::isinstance<py::int_>(value)) {
            try {
                return value.cast<std::int64_t>();
            } catch (const py::cast_error&) {
                throw engine::BadInput(source_, path, "integer out of range: " + excerpt(value));
            }
        }
        if (py::isinstance<py::float_>(value)) {
            const double v = PyFloat_AS_DOUBLE(value.ptr());
            if (std::isnan(v)) return "nan";
            if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
            return v;
        }
        if (py::isinstance<py::str>(value)) return utf8(value, source_, path);
        const Inside inside(*this, value, path);
        // NumPy arrays and scalars (and anything else that offers it) as Python lists and numbers.
        if (!py::isinstance<py::list>(value) && !py::isinstance<py::tuple>(value) &&
            !py::isinstance<py::dict>(value) && py::hasattr(value, "tolist"))
            return convert(value.attr("tolist")(), path);
        if (py::isinstance<py::dict>(value)) {
            // The items are taken first: converting a value may run code that changes the dict.
            const auto items = py::reinterpret_steal<py::list>(PyDict_Items(value.ptr()));
            if (!items) throw py::error_already_set();
            json j = json::object();
            const ReleaseOnFailure guard(j);
            for (py::handle item : items) {
                const std::string k = key_text(item.cast<py::tuple>()[0], source_, path);
                j[k] = convert(item.cast<py::tuple>()[1], path + "." + k);
            }
            return j;
        }
        if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
            const auto items = py::reinterpret_steal<py::tuple>(PySequence_Tuple(value.ptr()));
            if (!items) throw py::error_already_set();
            json j = json::array();
            const ReleaseOnFailure guard(j);
            for (std::size_t i = 0; i < items.size(); ++i)
                j.push_back(convert(items[i], path + "[" + std::to_string(i) + "]"));
            return j;
        }
        throw engine::BadInput(source_, path, "a " + type_name(value) + " has no JSON form");
    }

  private:
    static constexpr std::size_t kMaxDepth = 64;

    // Marks `value` as being converted for as long as it is.
    class Inside {
      public:
        Inside(Converter& c, py::handle value, const std::string& path) : c_(c) {
            if (std::find(c.open_.begin(), c.open_.end(), value.ptr()) != c.open_.end())
                throw engine::BadInput(c.source_, path,
                                       "a value that contains itself has no JSON form");
            if (c.open_.size() >= kMaxDepth)
                throw engine::BadInput(c.source_, path,
                                       "values nested more than " + std::to_string(kMaxDepth) +
                                           " levels deep have no place in a case");
            c.open_.push_back(value.ptr());
        }
        ~Inside() { c_.open_.pop_back(); }
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;

      private:
        Converter& c_;
    };

    const std::string& source_;
    std::size_t max_values_, values_ = 0;
    std::vector<PyObject*> open_;
};

} // namespace

std::string type_name(py::handle value) {
    return py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>();
}

std::string excerpt(py::handle value) {
    std::string text;
    try {
        text = py::str(value).cast<std::string>();
    } catch (const py::error_already_set&) {
        // str() itself refused (an integer of more digits than Python converts, say).
        return "an integer too long to show";
    }
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

std::string key_text(py::handle key, const std::string& source, const std::string& path) {
    // Slots and switch words are numbers; JSON keys are text.
    if (py::isinstance<py::str>(key)) return utf8(key, source, path);
    if (py::isinstance<py::int_>(key) && !py::isinstance<py::bool_>(key))
        return py::str(key).cast<std::string>();
    throw engine::BadInput(source, path, "a key must be text or an integer, not " + type_name(key));
}

json to_case_json(py::handle value, const std::string& source, const std::string& path,
                  std::size_t max_values) {
    return Converter(source, max_values).convert(value, path);
}

bool is_parameter_field(std::string_view key) {
    return key == "value" || key == "before" || key == "after" || key == "kept" || key == "given" ||
           key == "final" || key == "values" || key == "not_given_value";
}

void release(json& j) noexcept {
    if (j.is_array()) {
        json::array_t& items = j.get_ref<json::array_t&>();
        while (!items.empty()) {
            release(items.back());
            items.pop_back();
        }
    } else if (j.is_object()) {
        json::object_t& fields = j.get_ref<json::object_t&>();
        while (!fields.empty()) {
            release(fields.back().second);
            fields.pop_back();
        }
    }
}

py::object from_result_json(const json& j, py::handle record_type, bool parameter_value) {
    switch (j.type()) {
    case json::value_t::null:
        return py::none();
    case json::value_t::boolean:
        return py::bool_(j.get<bool>());
    case json::value_t::number_integer:
        return py::int_(j.get<std::int64_t>());
    // Kept apart from the signed case so that values above the int64 maximum come through
    // unchanged.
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
