#include "run/report_text.h"

#include "run/number_text.h"

namespace tobrix::run {

std::string count_text(std::int64_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string word_text(const engine::Change& ch, bool after) {
    if (ch.real) return number_text(after ? ch.after_value : ch.before_value);
    return std::to_string(after ? ch.after_word : ch.before_word);
}

std::string warning_subject(const engine::Warning& w) {
    std::string s = w.block;
    if (!w.sides.empty()) s += " " + engine::sides_label(w.sides);
    if (w.data_set) s += ", data set " + std::to_string(*w.data_set);
    return s;
}

const char* component_kind(double charge) {
    return charge == 0 ? "molecule" : charge < 0 ? "anion" : "cation";
}

} // namespace tobrix::run
