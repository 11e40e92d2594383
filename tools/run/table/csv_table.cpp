/*
 * Turns CSV bytes into rows of fields in one forward pass, throwing at the first thing it refuses.
 * The file reader checks type and size, loads the whole file and hands it to the same parser that
 * takes text from memory. In the parser a row loop calls a field scanner, which stops at a comma,
 * a line end or the end of the text. Both share one read position, and the line and column must
 * move with it for errors to point at the right place.
 */
#include "run/table/csv_table.h"

#include <fstream>
#include <sys/stat.h>

#include "engine/errors.h"
#include "engine/safe_text.h"

namespace tobrix::run {

namespace {

// Good for one pass: run() leaves k_ at the end of the text. It holds a view and a reference, so
// the text and the source name must outlive it.
class Parser {
  public:
    Parser(std::string_view text, const std::string& source) : text_(text), source_(source) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
            text_.remove_prefix(3);
            // Columns count bytes, so after a byte-order mark the first field starts at column 4.
            column_ += 3;
        }
    }

    CsvTable run() {
        CsvTable table{source_, {}};
        while (k_ < text_.size()) {
            if (at_line_end()) { // a blank line
                end_line();
                continue;
            }
            CsvRow row{{}, here()};
            while (true) {
                if (row.fields.size() == kMaxRowFields)
                    fail(here(), "more than " + std::to_string(kMaxRowFields) + " fields in a row");
                row.fields.push_back(field());
                // A comma promises another field: `a,` gives two, the second empty, even at the
                // end of the text.
                if (k_ < text_.size() && text_[k_] == ',') {
                    advance();
                    continue;
                }
                break;
            }
            // field() stopped at a line end or at the end of the text; the last row may lack its
            // line break.
            if (k_ < text_.size()) end_line();
            table.rows.push_back(std::move(row));
        }
        return table;
    }

  private:
    engine::SourceLocation here() const { return {line_, column_}; }

    [[noreturn]] void fail(engine::SourceLocation at, const std::string& what) const {
        throw engine::BadInput(source_, "", what, at);
    }

    // Needs k_ inside the text. A CR counts only with an LF after it; field() refuses a lone one
    // unless it is quoted.
    bool at_line_end() const {
        return text_[k_] == '\n' ||
               (text_[k_] == '\r' && k_ + 1 < text_.size() && text_[k_ + 1] == '\n');
    }

    void end_line() {
        if (text_[k_] == '\r') ++k_;
        ++k_;
        ++line_;
        column_ = 1;
    }

    // Line breaks inside quotes pass through here, so the line count has to follow them.
    void advance() {
        if (text_[k_] == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++k_;
    }

    // Appends without moving k_, so an error names the current byte and the caller advances
    // afterwards.
    void take(std::string& out, char c) {
        if (out.size() == kMaxFieldBytes)
            fail(here(), "a field longer than " + std::to_string(kMaxFieldBytes) + " bytes");
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7f)
            fail(here(), "a control character in a field");
        // Tables are UTF-8: one saved in another encoding is refused, not guessed at.
        if (u >= 0x80 && k_ >= checked_) {
            // Decoded once, at the lead byte: a two-byte character at 10 sets checked_ to 12, so
            // byte 11 is not taken for a new start.
            char32_t code = 0;
            const std::size_t n = engine::utf8_decode(text_.substr(k_), code);
            if (n == 0) fail(here(), "a byte that is not UTF-8 text (save the table as UTF-8)");
            checked_ = k_ + n;
        }
        out += c;
    }

    CsvField field() {
        CsvField f{"", here()};
        if (k_ < text_.size() && text_[k_] == '"') {
            advance();
            while (true) {
                // Names the opening quote, since the end of the text would not help to find it.
                if (k_ == text_.size()) fail(f.at, "a quoted field that is never closed");
                if (text_[k_] == '"') {
                    if (k_ + 1 < text_.size() && text_[k_ + 1] == '"') {
                        // `"a""b"` is stored as a"b: one quote is kept, two bytes are passed.
                        take(f.text, '"');
                        advance();
                        advance();
                        continue;
                    }
                    advance();
                    break;
                }
                take(f.text, text_[k_]);
                advance();
            }
            if (k_ < text_.size() && text_[k_] != ',' && !at_line_end())
                fail(here(), "text after the closing quote of a field");
            return f;
        }
        while (k_ < text_.size() && text_[k_] != ',' && !at_line_end()) {
            if (text_[k_] == '"') fail(here(), "a quote inside a field that is not quoted");
            if (text_[k_] == '\r' || text_[k_] == '\n')
                fail(here(), "a line break inside a field that is not quoted");
            take(f.text, text_[k_]);
            advance();
        }
        return f;
    }

    std::string_view text_;
    const std::string& source_;
    std::size_t k_ = 0;
    std::size_t checked_ = 0; // the UTF-8 sequence at k_ was checked when k_ is below this
    std::uint32_t line_ = 1, column_ = 1;
};

} // namespace

CsvTable parse_csv(std::string_view text, const std::string& source) {
    return Parser(text, source).run();
}

CsvTable read_csv_file(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        throw engine::BadInput(path, "", "cannot read: no such file or not accessible");
    // Only a regular file's st_size gives the number of bytes to read.
    if (!S_ISREG(st.st_mode)) throw engine::BadInput(path, "", "not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > kMaxTableBytes)
        throw engine::BadInput(path, "",
                               "larger than " + std::to_string(kMaxTableBytes >> 20) + " MiB");
    std::ifstream in(path, std::ios::binary);
    // A file that has shrunk since the stat fails the read; an empty one gives a table with no
    // rows.
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size())))
        throw engine::BadInput(path, "", "cannot read");
    return parse_csv(text, path);
}

} // namespace tobrix::run
