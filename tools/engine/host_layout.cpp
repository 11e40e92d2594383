#include "engine/host_layout.h"

#include <algorithm>
#include <string>

#include "tobrix_emu/emulator.h"

namespace tobrix::engine {

void lay_out(const Case& c, const GatePolicy& gate, std::vector<GateAnswer>& answers) {
    emu::reset();
    const std::int64_t n = c.counts.n, sets = std::max<std::int64_t>(c.counts.s, 1);
    emu::set_component_count(n);
    // The charge block is stepped by N per data set by the model-05 set-up, so it repeats the
    // charges for every data set; the other routines read its first N words.
    emu::layout(13, n * sets);
    emu::layout(emu::kIdBlock, 2 * n);
    for (std::int64_t slot : {180, 181, 182}) emu::layout(slot, n);
    const std::vector<std::int64_t>* kinds[3] = {&c.names.anions, &c.names.cations,
                                                 &c.names.molecules};
    for (int k = 0; k < 3; ++k)
        for (std::size_t r = 0; r < kinds[k]->size(); ++r)
            emu::set_real(180 + k, (*kinds[k])[r], static_cast<double>(r + 1));
    for (std::int64_t x = 0; x < n; ++x) {
        for (std::int64_t s = 0; s < sets; ++s)
            emu::set_real(13, s * n + x, c.components[x].charge);
        std::string id = c.components[x].id;
        id.resize(8, ' ');
        emu::set_id_words(x, emu::pack4(id.substr(0, 4)), emu::pack4(id.substr(4, 4)));
    }

    emu::set_marker(c.marker);
    emu::set_tolerance(c.tolerance);
    emu::set_mode(c.mode);
    emu::set_designated(c.designated);
    for (const auto& [word, value] : c.switches) emu::set_switch(word, value);
    emu::set_delimiter(c.delimiter);
    emu::set_gate([&answers, gate](const emu::GateCall& call) -> emu::Word {
        const bool yes = gate.says_yes(call.number);
        std::string ident = call.ident_text();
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
