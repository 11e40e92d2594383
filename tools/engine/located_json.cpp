#include "engine/located_json.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "engine/json_input.h"

namespace tobrix::engine::input {

namespace {

using json = nlohmann::json;

// An input for the JSON library that publishes how far the lexer has read: the SAX events then
// find their token in the text just before that point.
class CountingIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* p, const char** cursor) : p_(p), cursor_(cursor) {}
    reference operator*() const { return *p_; }
    CountingIterator& operator++() {
        *cursor_ = ++p_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& o) const { return p_ == o.p_; }

  private:
    const char* p_;
    const char** cursor_;
};

bool number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// At most a few dozen bytes of a token: a message is one line, whatever the file holds.
std::string excerpt(std::string_view token) {
    constexpr std::size_t kMost = 24;
    return token.size() <= kMost ? std::string(token) : std::string(token.substr(0, kMost)) + "...";
}

// A number whose digits are not all zero, read as 0: it lies below the smallest double.
bool underflows(double v, std::string_view raw) {
    if (v != 0) return false;
    for (const char c : raw.substr(0, raw.find_first_of("eE")))
        if (c >= '1' && c <= '9') return true;
    return false;
}

} // namespace

// Builds the document from the JSON library's SAX events. A value's address is final once the
// container it lies in is complete (an object's fields at once, an array's items when the array
// closes), so that is when its location is filed.
class DocumentBuilder final : public nlohmann::json_sax<json> {
  public:
    DocumentBuilder(std::string_view text, LocatedJson& doc)
        : text_(text), cursor_(text.data()), doc_(doc) {}

    void parse() {
        const CountingIterator first(text_.data(), &cursor_),
            last(text_.data() + text_.size(), &cursor_);
        json::sax_parse(first, last, this);
        // The JSON library takes a NUL byte for the end of the text.
        if (read() > 0 && (read() < text_.size() || text_[read() - 1] == '\0'))
            throw Refusal{"", "malformed JSON: a NUL byte after the document", at(read() - 1)};
    }

    bool null() override { return add(json(nullptr), at(read() - 4)); }
    bool boolean(bool v) override { return add(json(v), at(read() - (v ? 4 : 5))); }
    bool number_integer(number_integer_t v) override { return add(json(v), at(number_start())); }
    bool number_unsigned(number_unsigned_t v) override { return add(json(v), at(number_start())); }
    bool number_float(number_float_t v, const string_t& raw) override {
        const SourceLocation l = at(number_start());
        if (underflows(v, raw))
            throw Refusal{next_path(),
                          excerpt(raw) + " is too small for a double (it would read as 0)", l};
        return add(json(v), l);
    }
    bool string(string_t& v) override {
        const SourceLocation l = at(string_start());
        return add(json(std::move(v)), l);
    }
    bool binary(binary_t&) override { return true; } // JSON text has none
    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool key(string_t& k) override {
        Frame& f = frames_.back();
        const SourceLocation l = at(string_start());
        const bool twice = f.value.contains(k);
        f.key = std::move(k);
        if (twice) throw Refusal{next_path(), "field given twice", l};
        return true;
    }
    bool end_object() override { return close(); }
    bool end_array() override {
        Frame& f = frames_.back();
        const auto& items = f.value.get_ref<const json::array_t&>();
        if (!items.empty()) {
            doc_.arrays_.push_back({items.data(), items.size(), doc_.items_.size()});
            doc_.items_.insert(doc_.items_.end(), f.items.begin(), f.items.end());
        }
        return close();
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        std::string what = e.what();
        if (e.id == 406) { // out of range: the only one is a number too large for a double
            const std::size_t from = number_start();
            std::size_t to = from;
            while (to < text_.size() && number_char(text_[to])) ++to;
            throw Refusal{next_path(),
                          excerpt(text_.substr(from, to - from)) + " does not fit in a double",
                          at(from)};
        }
        // "[json.exception.parse_error.101] parse error at line 2, column 23: WHAT": the
        // location is ours, and the lexer's "last read" would quote the file.
        const std::size_t cut = what.find(": ", what.find("column"));
        if (cut != std::string::npos) what = what.substr(cut + 2);
        const bool lexer = what.find("; last read: '") != std::string::npos;
        if (lexer) {
            const std::size_t from = what.find("; last read: '"), to = what.rfind("'; expected ");
            what = what.substr(0, from) +
                   (to != std::string::npos && to > from ? what.substr(to + 1) : "");
        }
        std::size_t offset;
        if (position > text_.size())
            offset = text_.size(); // the end of the text was reached
        else if (lexer || what.find("unexpected end of input") != std::string::npos)
            offset = read() - 1; // the byte the lexer stopped at
        else
            offset = unexpected_token_start(what);
        throw Refusal{"", "malformed JSON: " + what, at(offset)};
    }

  private:
    struct Frame {
        json value; // the object or array being built
        SourceLocation at;
        std::vector<SourceLocation> items; // an array's items so far
        std::string key;                   // an object's field being read
    };

    std::size_t read() const { return static_cast<std::size_t>(cursor_ - text_.data()); }

    // The byte offset of the string just read (its closing quote is the last byte read): the
    // quote before it that no backslash escapes.
    std::size_t string_start() const {
        std::size_t k = read() - 1;
        while (k > 0) {
            --k;
            if (text_[k] != '"') continue;
            std::size_t backslashes = 0;
            while (backslashes < k && text_[k - backslashes - 1] == '\\') ++backslashes;
            if (backslashes % 2 == 0) return k;
        }
        return 0;
    }

    // The number just read; the lexer has read one byte past it unless the text ended.
    std::size_t number_start() const {
        std::size_t k = read();
        if (k > 0 && !number_char(text_[k - 1])) --k;
        while (k > 0 && number_char(text_[k - 1])) --k;
        return k;
    }

    std::size_t unexpected_token_start(const std::string& what) const {
        if (what.find("unexpected number") != std::string::npos) return number_start();
        if (what.find("unexpected string") != std::string::npos) return string_start();
        for (const std::string_view literal : {"true", "false", "null"})
            if (what.find("unexpected " + std::string(literal)) != std::string::npos)
                return read() - literal.size();
        return read() - 1; // a one-byte token
    }

    // Line and column of a byte offset; offsets mostly come in order, so counting goes on from
    // the last one.
    SourceLocation at(std::size_t offset) {
        if (offset < counted_) counted_ = line_start_ = 0, line_ = 1;
        for (; counted_ < offset; ++counted_)
            if (text_[counted_] == '\n') ++line_, line_start_ = counted_ + 1;
        auto small = [](std::size_t v) {
            return static_cast<std::uint32_t>(std::min<std::size_t>(v, UINT32_MAX));
        };
        return {small(line_), small(offset - line_start_ + 1)};
    }

    // The path of the value being read, as the case reader names paths.
    std::string next_path() const {
        std::string p = "$";
        for (const Frame& f : frames_)
            p += f.value.is_array() ? "[" + std::to_string(f.items.size()) + "]" : "." + f.key;
        return p;
    }

    bool open(json value) {
        frames_.push_back({std::move(value), at(read() - 1), {}, {}});
        return true;
    }

    bool close() {
        Frame f = std::move(frames_.back());
        frames_.pop_back();
        return add(std::move(f.value), f.at);
    }

    bool add(json&& v, SourceLocation l) {
        if (frames_.empty()) {
            doc_.root_ = std::move(v);
            doc_.members_.push_back({&doc_.root_, l});
            return true;
        }
        Frame& f = frames_.back();
        if (f.value.is_array()) {
            f.value.get_ref<json::array_t&>().push_back(std::move(v));
            f.items.push_back(l);
        } else {
            auto& fields = f.value.get_ref<json::object_t&>();
            const auto it = fields.emplace(std::move(f.key), std::move(v)).first;
            doc_.members_.push_back({&it->second, l});
        }
        return true;
    }

    std::string_view text_;
    const char* cursor_;
    LocatedJson& doc_;
    std::vector<Frame> frames_;
    std::size_t counted_ = 0, line_ = 1, line_start_ = 0;
};

namespace {

std::uintptr_t address(const json* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

} // namespace

LocatedJson::LocatedJson(std::string_view text) {
    DocumentBuilder(text, *this).parse();
    std::sort(members_.begin(), members_.end(),
              [](const auto& a, const auto& b) { return address(a.first) < address(b.first); });
    std::sort(arrays_.begin(), arrays_.end(), [](const ArrayItems& a, const ArrayItems& b) {
        return address(a.first) < address(b.first);
    });
}

SourceLocation LocatedJson::where(const json& node) const {
    const std::uintptr_t p = address(&node);
    const auto m =
        std::lower_bound(members_.begin(), members_.end(), p,
                         [](const auto& e, std::uintptr_t v) { return address(e.first) < v; });
    if (m != members_.end() && address(m->first) == p) return m->second;
    auto in = [p](const ArrayItems& a) {
        return p >= address(a.first) && p < address(a.first + a.count);
    };
    if (!last_array_ || !in(*last_array_)) {
        auto a = std::upper_bound(
            arrays_.begin(), arrays_.end(), p,
            [](std::uintptr_t v, const ArrayItems& e) { return v < address(e.first); });
        if (a == arrays_.begin() || !in(*--a)) return {};
        last_array_ = &*a;
    }
    return items_[last_array_->index + (p - address(last_array_->first)) / sizeof(json)];
}

SourceLocation LocatedJson::where_path(std::string_view path) const {
    if (path.empty() || path[0] != '$') return where(root_);
    // A key may hold "." or "[", so a path can be read more than one way: each reading that
    // matches the document is followed. Every value is reached at most once, through its parent.
    const json* best = &root_;
    std::size_t best_end = 1;
    std::vector<std::pair<const json*, std::size_t>> todo{{&root_, 1}};
    while (!todo.empty()) {
        const auto [node, from] = todo.back();
        todo.pop_back();
        if (from == path.size()) return where(*node);
        if (from > best_end) best = node, best_end = from;
        if (path[from] == '[' && node->is_array()) {
            std::size_t index = 0, k = from + 1;
            while (k < path.size() && path[k] >= '0' && path[k] <= '9' && index < node->size())
                index = index * 10 + static_cast<std::size_t>(path[k++] - '0');
            if (k > from + 1 && k < path.size() && path[k] == ']' && index < node->size())
                todo.push_back({&(*node)[index], k + 1});
        } else if (path[from] == '.' && node->is_object()) {
            for (const auto& [key, value] : node->get_ref<const json::object_t&>()) {
                const std::size_t end = from + 1 + key.size();
                if (path.compare(from + 1, key.size(), key) == 0 &&
                    (end == path.size() || path[end] == '.' || path[end] == '['))
                    todo.push_back({&value, end});
            }
        }
    }
    return where(*best);
}

} // namespace tobrix::engine::input
