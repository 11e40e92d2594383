/*
 * Clears the emulator and rebuilds it from a case: component count first, then the host's own
 * blocks, the settings and the gate, and last the parameter blocks.
 */
#include "engine/host_layout.h"

#include <algorithm>
#include <string>

#include "tobrix_emu/emulator.h"

namespace tobrix::engine {

void lay_out(const Case& c, const GatePolicy& gate, std::vector<GateAnswer>& answers) {
    emu::reset();
    // A case with no data sets still gets one set of charges.
    const std::int64_t n = c.counts.n, sets = std::max<std::int64_t>(c.counts.s, 1);
    emu::set_component_count(n);
    for (const HostBlock& h : host_blocks()) {
        emu::layout(h.slot, static_cast<std::int64_t>(host_block_words(h, c.counts)));
        // The index blocks number each component within its kind, from 1.
        auto ranks = [&](const std::vector<std::int64_t>& kind) {
            // `kind` holds component positions: anions {2, 4} put 1 in word 2 and 2 in word 4.
            for (std::size_t r = 0; r < kind.size(); ++r)
                emu::set_real(h.slot, kind[r], static_cast<double>(r + 1));
        };
        switch (h.kind) {
        case HostBlockKind::Charges:
            // Each data set repeats the same charges: with n = 3, component 2 of the second set is
            // word 5.
            for (std::int64_t s = 0; s < sets; ++s)
                for (std::int64_t x = 0; x < n; ++x)
                    emu::set_real(h.slot, s * n + x, c.components[x].charge);
            break;
        case HostBlockKind::Ids:
            for (std::int64_t x = 0; x < n; ++x) {
                std::string id = c.components[x].id;
                // Pads or cuts to exactly 8 characters, so both halves packed below have 4.
                id.resize(8, ' ');
                emu::set_id_words(x, emu::pack4(id.substr(0, 4)), emu::pack4(id.substr(4, 4)));
            }
            break;
        case HostBlockKind::AnionIndex:
            ranks(c.names.anions);
            break;
        case HostBlockKind::CationIndex:
            ranks(c.names.cations);
            break;
        case HostBlockKind::MoleculeIndex:
            ranks(c.names.molecules);
            break;
        }
    }

    emu::set_marker(c.marker);
    emu::set_tolerance(c.tolerance);
    emu::set_mode(c.mode);
    emu::set_designated(c.designated);
    for (const auto& [word, value] : c.switches) emu::set_switch(word, value);
    emu::set_delimiter(c.delimiter);
    // The policy is copied into the callback, but `answers` is held by reference and must outlive
    // it.
    emu::set_gate([&answers, gate](const emu::GateCall& call) -> emu::Word {
        const bool yes = gate.says_yes(call.number);
        std::string ident = call.ident_text();
        // For an all-blank identifier npos + 1 wraps to 0, and the whole text is erased.
        ident.erase(ident.find_last_not_of(' ') + 1);
        answers.push_back({call.number, call.cls, ident, yes});
        return yes ? 1 : 0;
    });

    for (const auto& [slot, words] : c.blocks) emu::layout_reals(slot, words);
}

void release_gate() {
    emu::set_gate_answer(1);
}

} // namespace tobrix::engine
