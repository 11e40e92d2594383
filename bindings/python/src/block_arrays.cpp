/*
 * Converts a solved block's flat list of optional words into a numpy array, and lists the
 * component sides behind each word of one data set. Both entry points find the block's layout by
 * slot and let engine::describe map a word number to its element. The array keeps packed blocks
 * flat per data set, while other shapes are scattered onto component axes in the order of the
 * case's IDs.
 */
#include "block_arrays.h"

#include <algorithm>
#include <stdexcept>

#include "engine/blocks.h"

namespace py = pybind11;

namespace tobrix::python {

namespace {

using engine::Described;

const engine::BlockInfo& info(const engine::FinalBlock& block) {
    const engine::BlockInfo* b = engine::find_block(block.slot);
    if (!b) throw std::logic_error("no layout for slot " + std::to_string(block.slot));
    return *b;
}

// A side of one component as its index, -1 for an electrolyte.
std::int64_t component_index(const engine::Side& side, const engine::Names& names) {
    if (side.size() != 1) return -1;
    const auto it = std::find(names.ids.begin(), names.ids.end(), side[0]);
    // An ID absent from the case's names also gives -1.
    return it == names.ids.end() ? -1 : it - names.ids.begin();
}

// Positions within a record count from 1 in the engine and from 0 here; the first one present
// wins, and none means the element has no record axis.
std::optional<int> sub_index(const engine::Element& e) {
    if (e.coefficient) return *e.coefficient - 1;
    if (e.word) return *e.word - 1;
    if (e.field) return *e.field - 1;
    return std::nullopt;
}

} // namespace

py::array_t<double> block_array(const engine::FinalBlock& block, const engine::Case& c,
                                double missing) {
    const engine::BlockInfo& b = info(block);
    const auto words = static_cast<std::int64_t>(block.words.size());
    const bool sets = engine::has_data_sets(b);
    const std::int64_t s = sets ? c.counts.s : 1, n = c.counts.n;

    std::vector<double> values(block.words.size());
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = block.words[k].value_or(missing);

    // The axes follow from the block's shape: one per component of an element, then one for the
    // words of a record. A packed block (or an empty one) stays one axis of words per data set.
    engine::Counts one_set = c.counts;
    one_set.s = 1;
    // Counting with S = 1 gives the length of one data set's part, so two sets of 40 packed words
    // become shape (2, 40).
    const std::int64_t per_set = engine::block_words(b, one_set);
    const engine::ShapeTraits& t = engine::traits(b.shape);
    const bool packed = t.keyed == engine::Keyed::PackedPair || per_set <= 0;
    std::vector<py::ssize_t> shape;
    if (sets) shape.push_back(s);
    if (packed) {
        shape.push_back(per_set);
        py::array_t<double> a(shape);
        std::copy(values.begin(), values.end(), a.mutable_data());
        return a;
    }
    const std::size_t axes = t.keyed == engine::Keyed::Component ? 1
                             : t.keyed == engine::Keyed::Pair    ? 2
                                                                 : 3;
    const std::int64_t sub = t.words;
    for (std::size_t k = 0; k < axes; ++k) shape.push_back(n);
    if (t.part != engine::Part::None) shape.push_back(sub);

    py::array_t<double> a(shape);
    double* out = a.mutable_data();
    for (std::int64_t e = 0; e < words; ++e) {
        const std::optional<Described> d = engine::describe(b, e, c.counts, c.names);
        // Builds the row-major offset axis by axis, in the order the shape was pushed. With N = 3
        // and 5 words per record, data set 2, components 1 and 2 and word 4 (all from 0 but the
        // set) give 1, 4, 14, then 74.
        std::int64_t at = d->element.data_set ? *d->element.data_set - 1 : 0;
        for (const engine::Side& side : d->element.sides)
            at = at * n + component_index(side, c.names);
        if (const std::optional<int> k = sub_index(d->element)) at = at * sub + *k;
        out[at] = values[e];
    }
    return a;
}

std::vector<std::vector<engine::Side>> block_sides(const engine::FinalBlock& block,
                                                   const engine::Case& c) {
    const engine::BlockInfo& b = info(block);
    engine::Counts one_set = c.counts;
    one_set.s = 1;
    const std::int64_t per_set = engine::block_words(b, one_set);
    std::vector<std::vector<engine::Side>> sides;
    for (std::int64_t e = 0; e < per_set; ++e) {
        const std::optional<Described> d = engine::describe(b, e, one_set, c.names);
        // An undescribed word still gets an empty entry, so list positions keep matching word
        // numbers.
        sides.push_back(d ? d->element.sides : std::vector<engine::Side>{});
    }
    return sides;
}

} // namespace tobrix::python
