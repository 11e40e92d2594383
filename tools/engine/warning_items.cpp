#include "engine/warning_items.h"

#include <array>

namespace tobrix::engine {

namespace {

// Columns (from 0) of the IDs on line 2, grouped by side; -1 ends a side.
struct Columns {
    std::array<std::array<int, 2>, 2> sides; // up to two IDs a side; -1 for none
};

Columns columns(int t) {
    switch (t) {
    case 1:
    case 2: // PAIR: (ID1 ID2)-(ID3 ID4)
        return {{{{13, 22}, {33, 42}}}};
    case 3:
    case 4: // PAIR: "ID1"-(ID2 ID3)
        return {{{{13, -1}, {24, 33}}}};
    case 9:
    case 10: // ELECTROLYTE-ELECTROLYTE PAIR: (ID1 ID2)-(ID3 ID4)
        return {{{{37, 46}, {57, 66}}}};
    case 11:
    case 12: // MOLECULE-ELECTROLYTE PAIR: "ID1"-(ID2 ID3)
        return {{{{34, -1}, {45, 54}}}};
    default: // T5 to T8, T13, T14: "ID1"-"ID2"
        return {{{{7, -1}, {18, -1}}}};
    }
}

} // namespace

std::vector<Side> warning_sides(int template_number, const std::vector<std::string>& lines) {
    if (lines.size() < 2) return {};
    const std::string& line = lines[1];
    std::vector<Side> sides;
    for (const auto& ids : columns(template_number).sides) {
        Side side;
        for (int col : ids) {
            if (col < 0) continue;
            if (line.size() < static_cast<std::size_t>(col) + 8) return {};
            std::string id = line.substr(static_cast<std::size_t>(col), 8);
            id.erase(id.find_last_not_of(' ') + 1);
            side.push_back(std::move(id));
        }
        sides.push_back(std::move(side));
    }
    return sides;
}

std::optional<std::int64_t> warning_data_set(const std::vector<std::string>& lines) {
    static constexpr std::string_view kKey = "DATA SET ";
    for (const std::string& line : lines) {
        const std::size_t at = line.rfind(kKey);
        if (at == std::string::npos || line.size() < at + kKey.size() + 3) continue;
        std::int64_t n = 0;
        bool digits = false;
        for (char ch : line.substr(at + kKey.size(), 3)) {
            if (ch == ' ' && !digits) continue;
            if (ch < '0' || ch > '9') return std::nullopt;
            n = n * 10 + (ch - '0');
            digits = true;
        }
        return digits ? std::optional<std::int64_t>(n) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace tobrix::engine
