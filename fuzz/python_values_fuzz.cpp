// The Python module's conversion of values into a case's JSON, inside an embedded interpreter.
// The bytes drive a small stack machine that builds Python values: numbers of any bit pattern,
// text that may not be valid Unicode, lists, tuples and dicts of what is on the stack, the same
// object in several places, containers that hold themselves, and objects whose tolist() gives
// anything (itself, or a container it changes). Every conversion must end in a value or a refusal
// of one line, and a value's JSON, read back by Python, must convert to the same JSON.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <pybind11/embed.h>

#include "bindings/python/src/json_convert.h"
#include "engine/errors.h"

namespace py = pybind11;
namespace tp = tobrix::python;
using json = nlohmann::ordered_json;

// The interpreter's own allocations live as long as it does.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

// Fewer values than a case file may hold, so that one input takes milliseconds.
constexpr std::size_t kMaxValues = 1 << 16;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "python_values_fuzz: %s\n", what.c_str());
    std::abort();
}

class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint64_t word() {
        std::uint64_t w = 0;
        for (int k = 0; k < 8; ++k) w = w << 8 | byte();
        return w;
    }
    std::string text(std::size_t n) {
        std::string s;
        while (n-- && !empty()) s += static_cast<char>(byte());
        return s;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
};

struct Machine {
    py::list stack;
    py::object tolist_type;

    py::object pop() {
        if (stack.empty()) return py::none();
        py::object top = stack[stack.size() - 1];
        stack.attr("pop")();
        return top;
    }
    py::list take(std::size_t n) {
        py::list items;
        while (n-- && !stack.empty()) items.insert(0, pop());
        return items;
    }

    void step(Bytes& in) {
        switch (in.byte() % 13) {
        case 0:
            stack.append(py::none());
            break;
        case 1:
            stack.append(py::bool_(in.byte() & 1));
            break;
        case 2:
            stack.append(py::int_(static_cast<std::int64_t>(in.word())));
            break;
        case 3: // an integer past 64 bits
            stack.append(py::int_(1).attr("__lshift__")(64 + in.byte()));
            break;
        case 4: {
            const std::uint64_t bits = in.word();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            stack.append(py::float_(d));
            break;
        }
        case 5: { // bytes as a file name would give them: not always valid UTF-8
            const std::string s = in.text(in.byte() % 16);
            stack.append(py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
                s.data(), static_cast<Py_ssize_t>(s.size()), "surrogateescape")));
            break;
        }
        case 6:
            stack.append(take(in.byte() % 5));
            break;
        case 7:
            stack.append(py::tuple(take(in.byte() % 5)));
            break;
        case 8: {
            py::list items = take(2 * (in.byte() % 4));
            py::dict d;
            for (std::size_t k = 0; k + 1 < items.size(); k += 2) {
                if (PyObject_Hash(items[k].ptr()) == -1) {
                    PyErr_Clear(); // an unhashable key: left out
                    continue;
                }
                d[items[k]] = items[k + 1];
            }
            stack.append(d);
            break;
        }
        case 9: { // the top into a container below it: shared objects and cycles
            if (stack.size() < 2) break;
            py::object top = stack[stack.size() - 1];
            py::object below = stack[stack.size() - 1 - in.byte() % (stack.size() - 1) - 1];
            if (py::isinstance<py::list>(below)) below.attr("append")(top);
            if (py::isinstance<py::dict>(below)) below[py::str(std::to_string(in.byte()))] = top;
            break;
        }
        case 10:
            if (!stack.empty()) stack.append(stack[stack.size() - 1]);
            break;
        case 11:
            stack.append(tolist_type(pop(), py::int_(in.byte() % 3)));
            break;
        default: // clears a container on the stack, as a tolist() may while it is converted
            if (!stack.empty()) {
                py::object x = stack[in.byte() % stack.size()];
                if (py::hasattr(x, "clear")) x.attr("clear")();
            }
            break;
        }
    }
};

void check(py::handle value) {
    json j;
    try {
        j = tp::to_case_json(value, "<fuzz>", "$", kMaxValues);
    } catch (const tobrix::engine::BadInput& e) {
        const std::string line = e.what();
        if (line.find('\n') != std::string::npos) fail("a refusal of more than one line: " + line);
        return;
    } catch (const py::error_already_set&) {
        return; // raised by a value's own tolist()
    }
    // The document, read back by Python's own JSON reader, converts to itself.
    static const py::object loads = py::module_::import("json").attr("loads");
    const py::object back = loads(j.dump());
    json again;
    try {
        again = tp::to_case_json(back, "<fuzz>", "$", kMaxValues);
    } catch (const std::exception& e) {
        fail(std::string("a converted value does not convert back: ") + e.what());
    }
    if (again != j) fail("a value changes on the way back: " + j.dump() + " / " + again.dump());
    tp::release(j);
    tp::release(again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static py::scoped_interpreter interpreter;
    static py::object tolist_type = [] {
        py::dict scope;
        py::exec(R"(
class Listed:
    """An object with tolist(): its value, itself, or a container it empties first."""
    def __init__(self, value, how):
        self.value, self.how = value, how
    def tolist(self):
        if self.how == 1:
            return self
        if self.how == 2 and hasattr(self.value, "clear"):
            self.value.clear()
        return self.value
)",
                 scope);
        return py::object(scope["Listed"]);
    }();
    Bytes in(data, size);
    Machine m{py::list(), tolist_type};
    for (int steps = 0; steps < 64 && !in.empty(); ++steps) m.step(in);
    for (py::handle value : m.stack) check(value);
    return 0;
}
