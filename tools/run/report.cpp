/*
 * Runs a case's routines against the emulated host and explains what each one did, as text or
 * JSON. run_case looks up the routines, lays out the store once and calls run_one for each;
 * run_one compares snapshots from before and after the call, and describe_change and collect_pairs
 * turn the differences into named changes and pair outcomes. Where a value came from is inferred
 * by comparing its bits with the earlier store. The emulator's state is shared by all of this, and
 * to_json still reads the final blocks from it, so it must run before another case is laid out.
 */
#include "report.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <ostream>

#include "host_state.h"
#include "tobrix_emu/emulator.h"

namespace tobrix::run {

namespace {

using json = nlohmann::json;

double real_of(std::int64_t w) {
    return std::bit_cast<double>(w);
}

struct Region {
    std::int64_t slot, offset, words;
};

// Every block laid out, by offset, to name the store words that change.
class StoreMap {
  public:
    // Offsets and lengths come from the emulator, so the map is built after lay_out. A slot that
    // is both in this fixed list and in the case is entered twice with the same extent, which does
    // not change what find reports.
    explicit StoreMap(const Case& c) {
        for (std::int64_t slot : {std::int64_t{13}, emu::kIdBlock, std::int64_t{180},
                                  std::int64_t{181}, std::int64_t{182}})
            add(slot);
        for (const auto& [slot, words] : c.blocks) add(slot);
        std::sort(regions_.begin(), regions_.end(),
                  [](const Region& a, const Region& b) { return a.offset < b.offset; });
    }

    // A region covers offset up to but not including offset + words: offset 100 with 8 words holds
    // 100 to 107. Null means that no known block owns the word.
    const Region* find(std::int64_t index) const {
        for (const Region& r : regions_)
            if (index >= r.offset && index < r.offset + r.words) return &r;
        return nullptr;
    }

    std::int64_t offset(std::int64_t slot) const { return emu::offset(slot); }

    // "slot 13 element 8" for an address in the store.
    std::string where(const void* address) const {
        // A negative index stands for an address outside the store; an index that no region covers
        // is still reported, by its plain word number.
        const std::int64_t i = emu::store_index(address);
        const Region* r = i < 0 ? nullptr : find(i);
        if (!r) return i < 0 ? "outside the store" : "KEL_PLEX word " + std::to_string(i);
        return (r->slot == emu::kIdBlock ? std::string("component-ID block")
                                         : "slot " + std::to_string(r->slot)) +
               " element " + std::to_string(i - r->offset);
    }

  private:
    void add(std::int64_t slot) {
        regions_.push_back({slot, emu::offset(slot), emu::block_words(slot)});
    }
    std::vector<Region> regions_;
};

std::string fill_text(const BlockInfo& b, double after) {
    if (b.fill == Fill::Estimate && after != 0.0) return "estimated";
    if (b.fill == Fill::PerComponent) return "filled from a per-component value";
    return "filled from a default";
}

// Compares bits, not numbers: a NaN matches an identical NaN, and 0.0 does not match -0.0. This is
// what lets a copied value be recognised whatever it is.
bool same(double a, double b) {
    return std::bit_cast<std::int64_t>(a) == std::bit_cast<std::int64_t>(b);
}

const char* kSizeCells[] = {"NM", "NC", "NA", "R1", "R2", "R3"};

WordChange describe_change(const emu::Change& ch, const Case& c, const StoreMap& map,
                           const emu::Snapshot& before) {
    // Starts from the plainest description, area and word number, with -1 for no slot or element
    // and 0 for no data set. The branches below refine it step by step, and each early return
    // keeps what is known so far.
    WordChange w{ch.area, ch.index,  -1,       -1,    ch.area, "word " + std::to_string(ch.index),
                 0,       ch.before, ch.after, false, ""};
    // Words 62 to 67 of this area map to the six names in order: word 64 gives index 2, "NA".
    if (ch.area == "WUXA_PPSCLR" && ch.index >= 62 && ch.index <= 67) {
        w.item = std::string("size cell ") + kSizeCells[ch.index - 62];
    } else if (ch.area == "HOLVEN_MSDIEL" || ch.area == "HOLVEN_FRENE") {
        w.real = true;
    } else if (ch.area == "KEL_PLEX") {
        w.real = true;
        const Region* r = map.find(ch.index);
        if (!r) return w; // a word no block covers: a guard word or the reserved start
        w.slot = r->slot;
        w.element = ch.index - r->offset;
        w.block =
            r->slot == emu::kIdBlock ? "component-ID block" : "slot " + std::to_string(r->slot);
        w.item = "element " + std::to_string(w.element);
        const BlockInfo* b = find_block(r->slot);
        // Only blocks that the case itself supplies are described by component names; for others
        // the slot and element number have to do.
        if (!b || !c.blocks.count(r->slot)) return w;
        const auto item = describe(*b, w.element, c.counts, c.names);
        if (!item) return w;
        w.block = item->block;
        w.item = item->label;
        w.data_set = item->data_set;
        const double now = real_of(ch.after);
        // Reads the block as it was before the call. The partner may have been changed by the same
        // call, so its new value would not show where this one came from.
        auto was = [&](std::int64_t e) { return real_of(before.store[r->offset + e]); };
        // The first match wins: the other direction, then another permutation, then a fill. If a
        // word goes from 0.0 to 0.25 and its partner held 0.25 before, it counts as taken from the
        // other direction. A partner below 0 means there is none.
        if (item->partner >= 0 && same(now, was(item->partner)))
            w.provenance = "taken from the other direction";
        else if (std::any_of(item->permutations.begin(), item->permutations.end(),
                             [&](std::int64_t e) { return same(now, was(e)); }))
            w.provenance = "taken from another permutation";
        else
            w.provenance = fill_text(*b, now);
    }
    return w;
}

bool pair_shaped(Shape s) {
    return s == Shape::Matrix || s == Shape::Coef5Matrix || s == Shape::Records8 ||
           s == Shape::Packed;
}

// Judges each examined pair of a block by its two values before and after the call, and records it
// even when nothing changed. `offset` is the block's start in the store; elements count from
// there.
void collect_pairs(const BlockInfo& b, const Case& c, std::int64_t offset,
                   const emu::Snapshot& before, const emu::Snapshot& after,
                   std::vector<PairOutcome>& out) {
    const std::int64_t words = block_words(b, c.counts);
    for (std::int64_t e = 0; e < words; ++e) {
        // In this shape the words come in records of eight and only the third of each is looked
        // at: elements 2, 10, 18 and so on.
        if (b.shape == Shape::Records8 && e % 8 != 2) continue;
        const auto item = describe(b, e, c.counts, c.names);
        if (!item || !item->examined || item->partner < 0) continue;
        const double x0 = real_of(before.store[offset + e]);
        const double y0 = real_of(before.store[offset + item->partner]);
        const double x1 = real_of(after.store[offset + e]);
        const double y1 = real_of(after.store[offset + item->partner]);
        const bool mx = not_given(b, e, x0, c.marker, c.tolerance);
        const bool my = not_given(b, item->partner, y0, c.marker, c.tolerance);
        // Under NearValue, values count as equal unless they differ by more than the tolerance:
        // with 0.001, 0.2500 and 0.2505 are equal. Written as a negation, it also accepts a NaN
        // difference, whereas the exact comparison treats NaN as unequal.
        const bool equal =
            b.missing == Missing::NearValue ? !(std::fabs(x0 - y0) > c.tolerance) : x0 == y0;
        std::string why;
        // The order of these tests carries meaning. A result that matches neither input is a fill
        // even if both were missing, so "left at the default" is reached only when the result is
        // still one of the old values. With x0 missing, y0 = 0.25 and both results 0.25, the tests
        // fall through to the last one: taken from the other direction.
        if (!same(x1, y1))
            why = "the two directions differ";
        else if (!same(x1, x0) && !same(x1, y0))
            why = fill_text(b, x1);
        else if (mx && my)
            why = "left at the default";
        else if (!mx && !my && equal)
            why = "supplied on both sides and equal";
        else if (same(x1, x0))
            why = "taken from this direction";
        else
            why = "taken from the other direction";
        // x1 is recorded as the kept value, even where the two directions differ. The closing flag
        // is found by comparing the text, so the wording must match the one assigned above;
        // print_text uses the flag to fold such pairs into a count.
        out.push_back({item->block, item->label, item->data_set, x0, y0, x1, why,
                       why == "left at the default"});
    }
}

RoutineRun run_one(const RoutineInfo& r, ModelRoutine fn, const Case& c, const StoreMap& map,
                   const std::vector<GateAnswer>& answers) {
    RoutineRun rr;
    rr.name = std::string(r.name);
    // The answers, printed messages and sibling calls pile up over the whole run. Their sizes are
    // noted before the call, so that only what this routine adds is credited to it; `answers`
    // grows during the call although it is const here.
    const std::size_t a0 = answers.size(), p0 = emu::printed().size(),
                      g0 = emu::gm05_calls().size();
    const emu::Snapshot before = emu::snapshot();
    // The routine takes its argument by address, so the count goes into a local that lives through
    // the call and keeps the case's own count out of its reach.
    const std::int64_t sets = c.counts.s;
    fn(&sets);
    const emu::Snapshot after = emu::snapshot();

    // Printed messages carry no link to their answers, so they are matched in order, and only an
    // issued warning uses one up. For answers yes, no, yes, the first message goes to the first
    // warning and the second to the third. If the messages run out, a warning is left without
    // lines.
    std::size_t printed = p0;
    for (std::size_t k = a0; k < answers.size(); ++k) {
        Warning w{answers[k].identifier, answers[k].number, answers[k].cls, answers[k].yes, {}};
        if (w.issued && printed < emu::printed().size()) {
            // Cuts trailing blanks. On a line of blanks the search gives npos, and adding 1 wraps
            // it to 0, which leaves an empty line.
            for (const std::string& line : emu::printed()[printed++].lines)
                w.lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
        }
        rr.warnings.push_back(std::move(w));
    }
    for (const emu::Change& ch : emu::diff(before, after)) {
        if (ch.area == "KEL_ERROUT") continue; // the message buffer: shown as the warnings
        rr.changes.push_back(describe_change(ch, c, map, before));
        // Counts store words alone, so the total can be lower than the number of changes listed.
        if (ch.area == "KEL_PLEX") ++rr.values_changed;
    }
    for (std::int64_t slot : r.slots) {
        // Dereferenced unchecked: each slot in the routine's table must be known to find_block.
        const BlockInfo& b = *find_block(slot);
        if (pair_shaped(b.shape)) collect_pairs(b, c, map.offset(slot), before, after, rr.pairs);
    }
    const auto& calls = emu::gm05_calls();
    // What is compared for N is its address, not its value: it tells whether the routine passed on
    // the host's own cell or a copy that may hold the same number.
    for (std::size_t k = g0; k < calls.size(); ++k)
        rr.sibling_calls.push_back(
            {calls[k].mode, calls[k].n_address == emu::component_count_cell(),
             map.where(calls[k].charge), map.where(calls[k].three), map.where(calls[k].one)});
    return rr;
}

// JSON has no NaN or infinity, so these become strings. The marker is not singled out here: it is
// written as its number, where the text report says "missing".
json value_json(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return v;
}

json word_json(std::int64_t w, bool real) {
    return real ? value_json(real_of(w)) : json(w);
}

std::string count(std::size_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// Expects fixed notation. Zeros are added up to four decimals but no digit is ever cut: "3"
// becomes "3.0000", "0.25" becomes "0.2500", and "0.123456" stays as it is.
std::string pad_decimals(std::string s) {
    const std::size_t dot = s.find('.');
    if (dot == std::string::npos) s += '.';
    const std::size_t decimals = s.size() - s.find('.') - 1;
    if (decimals < 4) s.append(4 - decimals, '0');
    return s;
}

} // namespace

// The marker is tested first and by its bits, so even a NaN marker reads as "missing" and a value
// merely close to the marker is still shown as a number.
std::string format_value(double v, double marker) {
    if (same(v, marker)) return "missing";
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    const double a = std::fabs(v);
    // Zero and sizes from 1e-4 up to, but not including, 1e16 are written in fixed notation; the
    // rest go to scientific, so 1e-10 stays "1e-10" and is not padded.
    if (a == 0.0 || (a >= 1e-4 && a < 1e16)) {
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        return pad_decimals(std::string(buf, r.ptr));
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return std::string(buf, r.ptr);
}

Run run_case(const Case& c, const Library& library, const std::string& source, bool skip_missing) {
    // Runs parallel to c.routines, with null for a routine to be skipped. Every lookup happens
    // before lay_out, so a missing routine throws before the host state is touched.
    std::vector<ModelRoutine> fns;
    for (const RoutineInfo* r : c.routines) {
        fns.push_back(library.find(std::string(r->name)));
        if (!fns.back() && !skip_missing)
            throw LoadFailure{library.missing_reason(std::string(r->name))};
    }
    std::vector<GateAnswer> answers;
    lay_out(c, answers);
    const StoreMap map(c);
    // The run keeps a pointer to the case, not a copy, so the case must outlive it: both reports
    // read the marker, counts and names through it.
    Run run{source, &c, {}};
    // The store is laid out once for all routines, so each works on what the ones before it left
    // behind, and their order in the case matters.
    for (std::size_t k = 0; k < c.routines.size(); ++k) {
        if (!fns[k]) {
            RoutineRun skipped;
            skipped.name = std::string(c.routines[k]->name);
            skipped.skipped = true;
            run.routines.push_back(std::move(skipped));
            continue;
        }
        run.routines.push_back(run_one(*c.routines[k], fns[k], c, map, answers));
    }
    emu::set_gate_answer(1); // the policy above records into `answers`, which goes out of scope
    return run;
}

void print_text(const Run& run, std::ostream& out) {
    const Case& c = *run.c;
    const double m = c.marker;
    out << "case: " << (c.title.empty() ? run.source : c.title) << " (" << c.counts.n
        << " components, " << c.counts.s << (c.counts.s == 1 ? " data set)\n" : " data sets)\n");
    for (const RoutineRun& r : run.routines) {
        out << "\n" << r.name << "\n";
        if (r.skipped) {
            out << "  not in this library: skipped\n";
            continue;
        }
        std::int64_t issued = 0;
        if (!r.warnings.empty()) out << "  warnings:\n";
        for (const Warning& w : r.warnings) {
            if (!w.issued) {
                out << "  (warning " << w.number << " of \"" << w.identifier
                    << "\" not issued: the gate said no)\n";
                continue;
            }
            ++issued;
            for (const std::string& line : w.lines) out << line << "\n";
        }
        if (!r.changes.empty()) out << "  changes:\n";
        for (const WordChange& ch : r.changes) {
            out << "    " << ch.block << "  " << ch.item;
            if (ch.data_set > 0) out << "  data set " << ch.data_set;
            out << ": "
                << (ch.real ? format_value(real_of(ch.before), m) : std::to_string(ch.before))
                << " -> "
                << (ch.real ? format_value(real_of(ch.after), m) : std::to_string(ch.after));
            if (!ch.provenance.empty()) out << " (" << ch.provenance << ")";
            out << "\n";
        }
        std::int64_t at_default = 0;
        if (!r.pairs.empty()) out << "  pairs:\n";
        for (const PairOutcome& p : r.pairs) {
            // These pairs are counted and summed up in one line below, so the list shows just the
            // pairs with something to tell; "visited" in the summary still includes them.
            if (p.left_at_default) {
                ++at_default;
                continue;
            }
            out << "    " << p.block << "  " << p.label << "  data set " << p.data_set << ": "
                << format_value(p.first, m) << " and " << format_value(p.second, m) << " -> "
                << format_value(p.kept, m) << " (" << p.provenance << ")\n";
        }
        if (at_default > 0)
            out << "    " << at_default << (at_default == 1 ? " other pair" : " other pairs")
                << " left at the default\n";
        for (std::size_t k = 0; k < r.sibling_calls.size(); ++k) {
            const SiblingCall& s = r.sibling_calls[k];
            if (k == 0) out << "  sibling calls:\n";
            out << "    QANDU_GM05BB mode " << s.mode << ", N "
                << (s.host_count_cell ? "the host's count cell" : "a copy") << ", charges at "
                << s.charge << ", three-word block at " << s.three << ", one-word block at "
                << s.one << "\n";
        }
        const std::int64_t not_issued = static_cast<std::int64_t>(r.warnings.size()) - issued;
        out << "  summary: " << r.name << ": " << count(r.pairs.size(), "pair") << " visited, "
            << count(r.values_changed, "value") << " changed, " << count(issued, "warning");
        if (not_issued > 0) out << " (" << not_issued << " more not issued)";
        out << "\n";
    }
}

// Unlike the text report, this lists each pair, including those left at the default. A skipped
// routine gets the same fields, with empty lists and zero counts.
json to_json(const Run& run) {
    const Case& c = *run.c;
    json doc;
    doc["case"] = c.title.empty() ? run.source : c.title;
    doc["components"] = json::array();
    for (const CaseComponent& x : c.components)
        doc["components"].push_back({{"id", x.id}, {"charge", x.charge}});
    doc["data_sets"] = c.counts.s;
    doc["routines"] = json::array();
    for (const RoutineRun& r : run.routines) {
        json jr = {{"routine", r.name}, {"skipped", r.skipped}};
        jr["warnings"] = json::array();
        std::int64_t issued = 0;
        for (const Warning& w : r.warnings) {
            issued += w.issued;
            jr["warnings"].push_back({{"routine", r.name},
                                      {"identifier", w.identifier},
                                      {"number", w.number},
                                      {"class", w.cls},
                                      {"issued", w.issued},
                                      {"lines", w.lines}});
        }
        jr["changes"] = json::array();
        for (const WordChange& ch : r.changes) {
            json jc = {
                {"area", ch.area}, {"word", ch.index}, {"block", ch.block}, {"item", ch.item}};
            // Fields still holding the "none" values set by describe_change, -1 or 0, are left
            // out.
            if (ch.slot >= 0) jc["slot"] = ch.slot;
            if (ch.element >= 0) jc["element"] = ch.element;
            if (ch.data_set > 0) jc["data_set"] = ch.data_set;
            jc["before"] = word_json(ch.before, ch.real);
            jc["after"] = word_json(ch.after, ch.real);
            if (!ch.provenance.empty()) jc["provenance"] = ch.provenance;
            jr["changes"].push_back(std::move(jc));
        }
        jr["pairs"] = json::array();
        for (const PairOutcome& p : r.pairs)
            jr["pairs"].push_back({{"block", p.block},
                                   {"pair", p.label},
                                   {"data_set", p.data_set},
                                   {"given", {value_json(p.first), value_json(p.second)}},
                                   {"kept", value_json(p.kept)},
                                   {"provenance", p.provenance}});
        // The key appears only when there were calls, so a reader must allow for its absence.
        if (!r.sibling_calls.empty()) {
            jr["sibling_calls"] = json::array();
            for (const SiblingCall& s : r.sibling_calls)
                jr["sibling_calls"].push_back({{"routine", "QANDU_GM05BB"},
                                               {"mode", s.mode},
                                               {"host_count_cell", s.host_count_cell},
                                               {"charge", s.charge},
                                               {"three", s.three},
                                               {"one", s.one}});
        }
        jr["summary"] = {{"pairs_visited", r.pairs.size()},
                         {"values_changed", r.values_changed},
                         {"warnings", issued},
                         {"not_issued", static_cast<std::int64_t>(r.warnings.size()) - issued}};
        doc["routines"].push_back(std::move(jr));
    }
    json blocks = json::object();
    for (const auto& [slot, words] : c.blocks) {
        json values = json::array();
        // The case supplies just the slots and lengths here; the values are read from the
        // emulator's store as it stands now, after the routines have run.
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(words.size()); ++e)
            values.push_back(value_json(emu::real(slot, e)));
        blocks[std::to_string(slot)] = {{"name", block_name(*find_block(slot))},
                                        {"words", std::move(values)}};
    }
    doc["blocks"] = std::move(blocks);
    const auto cells = emu::size_cells();
    doc["size_cells"] = cells;
    return doc;
}

} // namespace tobrix::run
