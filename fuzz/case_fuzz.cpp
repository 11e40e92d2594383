// Arbitrary bytes through the case reader, its checks and the host layout. Every input must end
// in one of two ways: a refusal (BadInput: one line, no raw control characters), or a case that
// lays out every block of its routines at its layout's size, with the case's words, inside the
// store and without touching a guard word. The named form the results use must read back to the
// same words for every block laid out.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/block_forms.h"
#include "engine/case_model.h"
#include "engine/errors.h"
#include "engine/findings.h"
#include "engine/host_layout.h"
#include "fuzz/text_place.h"
#include "tobrix_emu/emulator.h"

namespace engine = tobrix::engine;
namespace emu = tobrix::emu;

namespace {

using tobrix::fuzz::inside;

// Smaller than the emulator's store, so that the fuzzer spends its time on the reader.
constexpr std::int64_t kStoreLimit = std::int64_t{1} << 20;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "case_fuzz: %s\n", what.c_str());
    std::abort();
}

bool same_words(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t e = 0; e < a.size(); ++e)
        if (std::bit_cast<std::int64_t>(a[e]) != std::bit_cast<std::int64_t>(b[e])) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::Case c;
    try {
        c = engine::read_case(text, "fuzz", {kStoreLimit});
    } catch (const engine::BadInput& e) {
        const std::string line = e.what();
        if (e.problem().empty()) fail("a refusal that says nothing: " + line);
        if (!e.where().known() || !inside(text, e.where()))
            fail("a refusal without its place in the text: " + engine::escape_controls(line));
        for (char ch : line)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
                fail("a control character in a refusal: " + engine::escape_controls(line));
        return 0;
    }
    if (engine::store_words_needed(c) > kStoreLimit) fail("a case larger than the limit");
    for (const auto& [slot, typed] : c.typed)
        for (std::size_t e = 0; e < typed.typed.size(); ++e)
            if (typed.typed[e] && !inside(text, typed.where[e]))
                fail("a typed word without its place in the text");
    std::vector<engine::Note> notes;
    engine::add_case_notes(c, notes);
    for (const engine::Note& n : notes)
        if (n.message.empty() || (n.where.known() && !inside(text, n.where)))
            fail("a note that says nothing or points outside the text");

    std::vector<engine::GateAnswer> answers;
    engine::lay_out(c, c.gate, answers);
    engine::release_gate();
    if (!emu::damaged_guards().empty()) fail("a guard word damaged by the layout");
    for (const engine::RoutineInfo* r : c.routines)
        for (const auto* slots : {&r->reads, &r->writes})
            for (std::int64_t slot : *slots)
                if (!c.blocks.count(slot)) fail("a routine's block not laid out");
    for (const auto& [slot, words] : c.blocks) {
        const engine::BlockInfo& b = *engine::find_block(slot);
        if (static_cast<std::int64_t>(words.size()) != engine::block_words(b, c.counts))
            fail("block " + engine::block_name(b) + " not at its layout's size");
        const std::vector<double> laid = emu::reals(slot);
        if (!same_words(laid, words)) fail("block " + engine::block_name(b) + " laid out wrong");

        // What a result writes for this block reads back as the same words.
        const auto named = engine::write_named_block(b, words, c.counts, c.names, c.marker);
        std::vector<double> back(words.size());
        for (std::size_t e = 0; e < back.size(); ++e)
            back[e] = engine::start_value(b, static_cast<std::int64_t>(e), c.marker);
        std::vector<double> charges;
        for (const engine::CaseComponent& x : c.components) charges.push_back(x.charge);
        engine::read_named_block(b.name, nlohmann::json::parse(named.dump()), "$", c.counts,
                                 c.names, charges, c.marker, back);
        if (!same_words(back, words))
            fail("block " + engine::block_name(b) + " does not read back from its named form");
    }
    return 0;
}
