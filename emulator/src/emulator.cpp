/*
 * Plays the host for a routine library inside one process: it owns the host's global arrays, gives
 * out blocks of one large store and answers the calls the library makes back to its host. layout()
 * takes words from a rising mark and records each block as a region; the element accessors, the
 * guard check and the snapshot filter find their words through those regions. The message gate and
 * QANDU_GM05BB log what they receive, then run a replaceable function that may change host words
 * mid-run. All of this state is process-wide, so reset() comes first: it drops the previous layout
 * and logs and sets marker, tolerance and delimiter.
 */
#include "tobrix_emu/emulator.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include <tobrix/host.h>

// The host's and sibling libraries' symbols, defined here with C linkage as a host defines them;
// the header's declarations make any disagreement with the library a compile error.
extern "C" {
std::int64_t KEL_PLEX[tobrix::emu::kStoreWords];
std::int64_t KEL_IPOFF1[tobrix::emu::kSlots];
std::int64_t KEL_IPOFF4[8];
std::int64_t KEL_NCOMP[16];
std::int64_t KEL_GLOBAL[64];
std::int64_t KEL_RGLOB[16];
char KEL_ERROUT[tobrix::emu::kErroutChars];
std::int64_t KEL_ERRTWO[32];
std::int64_t KEL_DBGOUT[128];
std::int64_t WUXA_PPSCLR[128];
std::int64_t HOLVEN_MSDIEL[8];
std::int64_t HOLVEN_FRENE[8];
}
TOBRIX_HOST_CHECK_SIZES();

namespace tobrix::emu {

namespace {

// One block in KEL_PLEX. offset is the index of its first data word, so the guards lie just below
// offset and from offset + words on.
struct Region {
    std::int64_t slot;
    std::int64_t offset;
    std::int64_t words;
};

// Bookkeeping that lives outside the host arrays. reset() replaces it whole, so each member needs
// a default here that suits a fresh host.
struct State {
    std::vector<Region> regions;
    // First store word not yet given out. It only rises until reset(), and it bounds both what
    // reset() clears and what snapshot() copies.
    std::int64_t next = kReservedWords;
    std::vector<GateCall> gate_calls;
    GatePolicy gate;
    std::vector<Printed> printed;
    bool recording = true;
    std::vector<Gm05Call> gm05_calls;
    std::function<void(const Gm05Call&)> gm05_hook;
};

State& state() {
    static State s;
    return s;
}

// Searches from the newest region back, because a slot laid out twice keeps its old region in the
// list and the offset table points at the new one.
const Region* find(std::int64_t slot) {
    const auto& r = state().regions;
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        if (it->slot == slot) return &*it;
    return nullptr;
}

// The reference points into the regions vector, so it must not be held across a layout(), whose
// push_back may move the elements.
const Region& region(std::int64_t slot) {
    const Region* r = find(slot);
    if (!r) throw std::logic_error("emulator: slot " + std::to_string(slot) + " not laid out");
    return *r;
}

// Turns a slot and element into a KEL_PLEX index. The bounds are those of the block, so the
// accessors cannot reach a guard word; a block of 0 words rejects every e.
std::int64_t element(std::int64_t slot, std::int64_t e) {
    const Region& r = region(slot);
    if (e < 0 || e >= r.words)
        throw std::out_of_range("emulator: element " + std::to_string(e) + " outside slot " +
                                std::to_string(slot));
    return r.offset + e;
}

template <std::size_t N> std::vector<Word> copy(const std::int64_t (&a)[N]) {
    return std::vector<Word>(a, a + N);
}

} // namespace

void reset() {
    State& s = state();
    // Clears only the part in use, which keeps untouched pages of the store uncommitted. It must
    // run before the state is replaced, since s.next still holds the old extent.
    std::fill(KEL_PLEX, KEL_PLEX + s.next + kGuardWords, 0);
    std::memset(KEL_IPOFF1, 0, sizeof KEL_IPOFF1);
    std::memset(KEL_IPOFF4, 0, sizeof KEL_IPOFF4);
    std::memset(KEL_NCOMP, 0, sizeof KEL_NCOMP);
    std::memset(KEL_GLOBAL, 0, sizeof KEL_GLOBAL);
    std::memset(KEL_RGLOB, 0, sizeof KEL_RGLOB);
    std::memset(KEL_ERROUT, ' ', sizeof KEL_ERROUT);
    std::memset(KEL_ERRTWO, 0, sizeof KEL_ERRTWO);
    std::memset(KEL_DBGOUT, 0, sizeof KEL_DBGOUT);
    std::memset(WUXA_PPSCLR, 0, sizeof WUXA_PPSCLR);
    std::memset(HOLVEN_MSDIEL, 0, sizeof HOLVEN_MSDIEL);
    std::memset(HOLVEN_FRENE, 0, sizeof HOLVEN_FRENE);
    // The setters below have to follow this assignment: a gate installed earlier would be lost
    // with the old state.
    s = State{};
    set_marker(kDefaultMarker);
    set_tolerance(kDefaultTolerance);
    set_delimiter('"');
    set_gate_answer(1);
}

// Throws before it changes anything if the slot is unknown or the block and its two guards do not
// fit. Blocks are never freed or reused before reset().
std::int64_t layout(std::int64_t slot, std::int64_t words, Word fill) {
    if (slot != kIdBlock && (slot < 0 || slot >= kSlots))
        throw std::out_of_range("emulator: no slot " + std::to_string(slot));
    State& s = state();
    if (words < 0 || s.next + 2 * kGuardWords + words > kStoreWords)
        throw std::length_error("emulator: the store cannot hold " + std::to_string(words) +
                                " more words");
    // For example, 2 words laid out straight after reset(): next is 64, guards fill 64 to 67, data
    // 68 and 69, guards 70 to 73, and next becomes 74.
    const std::int64_t off = s.next + kGuardWords;
    std::fill(KEL_PLEX + s.next, KEL_PLEX + off, kGuard);
    std::fill(KEL_PLEX + off, KEL_PLEX + off + words, fill);
    std::fill(KEL_PLEX + off + words, KEL_PLEX + off + words + kGuardWords, kGuard);
    s.next = off + words + kGuardWords;
    s.regions.push_back({slot, off, words});
    // The component IDs have no entry in KEL_IPOFF1; their offset goes into word 1 of KEL_IPOFF4.
    // Using -1 as an index would write before the table.
    if (slot == kIdBlock)
        KEL_IPOFF4[1] = off;
    else
        KEL_IPOFF1[slot] = off;
    return off;
}

std::int64_t layout_reals(std::int64_t slot, std::span<const double> values) {
    const std::int64_t off = layout(slot, static_cast<std::int64_t>(values.size()));
    set_reals(slot, values);
    return off;
}

std::int64_t layout_reals(std::int64_t slot, std::initializer_list<double> values) {
    return layout_reals(slot, std::span<const double>(values.begin(), values.size()));
}

bool laid_out(std::int64_t slot) {
    return find(slot) != nullptr;
}
std::int64_t offset(std::int64_t slot) {
    return region(slot).offset;
}
std::int64_t block_words(std::int64_t slot) {
    return region(slot).words;
}

double real(std::int64_t slot, std::int64_t e) {
    return std::bit_cast<double>(KEL_PLEX[element(slot, e)]);
}
Word word(std::int64_t slot, std::int64_t e) {
    return KEL_PLEX[element(slot, e)];
}
void set_real(std::int64_t slot, std::int64_t e, double v) {
    // Stores the bits of the double, not a converted integer: 1.0 becomes 0x3FF0000000000000.
    KEL_PLEX[element(slot, e)] = std::bit_cast<Word>(v);
}
void set_word(std::int64_t slot, std::int64_t e, Word w) {
    KEL_PLEX[element(slot, e)] = w;
}

std::vector<double> reals(std::int64_t slot) {
    const Region& r = region(slot);
    std::vector<double> v(static_cast<std::size_t>(r.words));
    for (std::int64_t e = 0; e < r.words; ++e) v[e] = std::bit_cast<double>(KEL_PLEX[r.offset + e]);
    return v;
}

std::vector<Word> words(std::int64_t slot) {
    const Region& r = region(slot);
    return std::vector<Word>(KEL_PLEX + r.offset, KEL_PLEX + r.offset + r.words);
}

// Each write is checked by element(), so too many values throw at the first one past the block,
// with the earlier ones already written. Fewer values leave the rest of the block as it was.
void set_reals(std::int64_t slot, std::span<const double> values) {
    for (std::size_t e = 0; e < values.size(); ++e)
        set_real(slot, static_cast<std::int64_t>(e), values[e]);
}

void set_reals(std::int64_t slot, std::initializer_list<double> values) {
    set_reals(slot, std::span<const double>(values.begin(), values.size()));
}

// Compares addresses as integers, since ordering pointers into different arrays is not defined by
// the language. An address inside the store but not on a word boundary also gives -1; 24 bytes in
// gives 3.
std::int64_t store_index(const void* address) {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    const auto lo = reinterpret_cast<std::uintptr_t>(KEL_PLEX);
    const auto hi = reinterpret_cast<std::uintptr_t>(KEL_PLEX + kStoreWords);
    if (a < lo || a >= hi || (a - lo) % sizeof(Word) != 0) return -1;
    return static_cast<std::int64_t>((a - lo) / sizeof(Word));
}

Word* store() {
    return KEL_PLEX;
}

// Checks the guards of every region since reset(), including blocks whose slot was laid out again,
// so a write through a stale offset can still show up.
std::vector<GuardDamage> damaged_guards() {
    std::vector<GuardDamage> out;
    for (const Region& r : state().regions) {
        for (std::int64_t g = 1; g <= kGuardWords; ++g) {
            // With offset 68 and 2 words, g = 1 tests 67 and 70, and g = 4 tests 64 and 73. The
            // comparison is on integer words; as doubles, a NaN guard would never equal itself.
            for (std::int64_t w : {r.offset - g, r.offset + r.words + g - 1})
                if (KEL_PLEX[w] != kGuard) out.push_back({r.slot, w, KEL_PLEX[w]});
        }
    }
    return out;
}

// Text beyond 4 characters is dropped. The last four bytes are blanks whatever the text, so a word
// holds 4 characters of an ID, not 8.
Word pack4(std::string_view text) {
    char bytes[8];
    std::memset(bytes, ' ', sizeof bytes);
    std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 4));
    return std::bit_cast<Word>(bytes);
}

Word pack8(std::string_view text) {
    char bytes[8];
    std::memset(bytes, ' ', sizeof bytes);
    std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 8));
    return std::bit_cast<Word>(bytes);
}

std::string unpack8(Word w) {
    const auto bytes = std::bit_cast<std::array<char, 8>>(w);
    return std::string(bytes.begin(), bytes.end());
}

// Each call lays out all five blocks anew, so offsets taken earlier go stale. Charges +1, -1, 0,
// -2 give slot 181 = 1 0 0 0, slot 180 = 0 1 0 2 and slot 182 = 0 0 1 0.
void set_components(std::span<const Component> components) {
    const auto n = static_cast<std::int64_t>(components.size());
    KEL_NCOMP[0] = n;
    layout(13, n);
    layout(kIdBlock, 2 * n);
    layout(180, n);
    layout(181, n);
    layout(182, n);
    double ranks[3] = {0, 0, 0}; // anions, cations, molecules
    for (std::int64_t x = 0; x < n; ++x) {
        const Component& c = components[x];
        if (c.id.size() > 8) throw std::invalid_argument("emulator: ID longer than 8: " + c.id);
        set_real(13, x, c.charge);
        std::string padded = c.id;
        padded.resize(8, ' ');
        // An ID spans two words of 4 characters each: "SOLUTE" becomes "SOLU" and "TE", both
        // blank-padded. That is why the ID block has 2 * n words.
        set_id_words(x, pack4(padded.substr(0, 4)), pack4(padded.substr(4, 4)));
        // The kind is both the index into ranks and the distance from slot 180, so the two orders
        // must stay the same.
        const int kind = c.charge < 0 ? 0 : c.charge == 0 ? 2 : 1;
        set_real(180 + kind, x, ++ranks[kind]);
    }
}

void set_components(std::initializer_list<Component> components) {
    set_components(std::span<const Component>(components.begin(), components.size()));
}

void set_id_words(std::int64_t x, Word first, Word second) {
    set_word(kIdBlock, 2 * x, first);
    set_word(kIdBlock, 2 * x + 1, second);
}

// Changes N alone: no block is resized or renumbered, unlike set_components().
void set_component_count(std::int64_t n) {
    KEL_NCOMP[0] = n;
}
void set_designated(std::int64_t number) {
    KEL_NCOMP[11] = number;
}
void set_marker(double m) {
    KEL_RGLOB[0] = std::bit_cast<Word>(m);
}
void set_tolerance(double t) {
    KEL_RGLOB[1] = std::bit_cast<Word>(t);
}
void set_mode(std::int64_t mode) {
    KEL_GLOBAL[29] = mode;
}
// The index is not checked here or in set_switch(): word must lie within KEL_GLOBAL (0 to 63) or
// KEL_DBGOUT (0 to 127).
void set_global(std::int64_t word, Word value) {
    KEL_GLOBAL[word] = value;
}
void set_switch(std::int64_t word, Word value) {
    KEL_DBGOUT[word] = value;
}
void set_delimiter(char c) {
    set_delimiter_word(pack8(std::string(1, c)));
}
void set_delimiter_word(Word w) {
    KEL_ERRTWO[15] = w;
}

double marker() {
    return std::bit_cast<double>(KEL_RGLOB[0]);
}
double tolerance() {
    return std::bit_cast<double>(KEL_RGLOB[1]);
}

std::array<Word, 6> size_cells() {
    std::array<Word, 6> c;
    // The six cells are words 62 to 67 of WUXA_PPSCLR; the end of the range, 68, is not copied.
    std::copy(WUXA_PPSCLR + 62, WUXA_PPSCLR + 68, c.begin());
    return c;
}

void set_size_cells(const std::array<Word, 6>& cells) {
    std::copy(cells.begin(), cells.end(), WUXA_PPSCLR + 62);
}

Word msdiel(std::int64_t word) {
    return HOLVEN_MSDIEL[word];
}
Word frene(std::int64_t word) {
    return HOLVEN_FRENE[word];
}

std::string GateCall::ident_text() const {
    return unpack8(ident[0]) + unpack8(ident[1]);
}

void set_gate(GatePolicy policy) {
    state().gate = std::move(policy);
}
void set_gate_answer(Word answer) {
    set_gate([answer](const GateCall&) { return answer; });
}
void set_gate_changes(std::vector<HostChange> changes, GatePolicy answer) {
    // The call counter lives in the closure, so it starts at 0 each time changes are installed and
    // runs on with recording off. The lambda is mutable because it counts.
    set_gate([changes = std::move(changes), answer = std::move(answer),
              calls = std::size_t{0}](const GateCall& c) mutable -> Word {
        ++calls;
        // Scans the whole list on each call, so the changes need no order by call. Several may
        // share one call; they apply in list order and the last write to a word wins.
        for (const HostChange& h : changes) {
            if (h.call != calls) continue;
            switch (h.what) {
            case HostChange::What::tolerance:
                set_tolerance(std::bit_cast<double>(h.value));
                break;
            case HostChange::What::mode:
                set_mode(h.value);
                break;
            case HostChange::What::debug_switch:
                set_switch(h.word, h.value);
                break;
            }
        }
        // Runs after the changes, so the answering policy already sees the new host words.
        return answer ? answer(c) : 1;
    });
}
const std::vector<GateCall>& gate_calls() {
    return state().gate_calls;
}

const std::vector<Printed>& printed() {
    return state().printed;
}

std::vector<std::string> printed_lines() {
    std::vector<std::string> out;
    // For an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the line
    // comes out empty rather than being skipped.
    for (const Printed& p : state().printed)
        for (const std::string& line : p.lines)
            out.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    return out;
}

void set_recording(bool on) {
    state().recording = on;
}

std::string message_buffer() {
    return std::string(KEL_ERROUT, sizeof KEL_ERROUT);
}
// Blanks the whole buffer first, so nothing of a longer earlier text remains; text past 800
// characters is cut.
void set_message_buffer(std::string_view text) {
    std::memset(KEL_ERROUT, ' ', sizeof KEL_ERROUT);
    std::memcpy(KEL_ERROUT, text.data(), std::min(text.size(), sizeof KEL_ERROUT));
}

const std::vector<Gm05Call>& gm05_calls() {
    return state().gm05_calls;
}
void set_gm05_hook(std::function<void(const Gm05Call&)> hook) {
    state().gm05_hook = std::move(hook);
}
const Word* component_count_cell() {
    return &KEL_NCOMP[0];
}

Snapshot snapshot() {
    Snapshot s;
    // Copies up to the mark, not the whole 1 GiB store. Blocks laid out later make the next
    // snapshot longer, which diff() allows for.
    s.store.assign(KEL_PLEX, KEL_PLEX + state().next);
    s.ipoff1 = copy(KEL_IPOFF1);
    s.ipoff4 = copy(KEL_IPOFF4);
    s.ncomp = copy(KEL_NCOMP);
    s.global = copy(KEL_GLOBAL);
    s.rglob = copy(KEL_RGLOB);
    s.errtwo = copy(KEL_ERRTWO);
    s.dbgout = copy(KEL_DBGOUT);
    s.ppsclr = copy(WUXA_PPSCLR);
    s.msdiel = copy(HOLVEN_MSDIEL);
    s.frene = copy(HOLVEN_FRENE);
    s.errout.assign(KEL_ERROUT, sizeof KEL_ERROUT);
    return s;
}

// Compares bits, not numbers: 0.0 turning into -0.0 is a change, while a NaN left alone is not.
std::vector<Change> diff(const Snapshot& before, const Snapshot& after) {
    std::vector<Change> out;
    auto words = [&out](const char* area, const std::vector<Word>& a, const std::vector<Word>& b) {
        const std::size_t n = std::max(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            // A word that only one snapshot holds counts as 0 in the other. A block laid out
            // between the two therefore shows its guards and nonzero fill as changes.
            const Word x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
            if (x != y) out.push_back({area, static_cast<std::int64_t>(i), x, y});
        }
    };
    words("KEL_PLEX", before.store, after.store);
    words("KEL_IPOFF1", before.ipoff1, after.ipoff1);
    words("KEL_IPOFF4", before.ipoff4, after.ipoff4);
    words("KEL_NCOMP", before.ncomp, after.ncomp);
    words("KEL_GLOBAL", before.global, after.global);
    words("KEL_RGLOB", before.rglob, after.rglob);
    words("KEL_ERRTWO", before.errtwo, after.errtwo);
    words("KEL_DBGOUT", before.dbgout, after.dbgout);
    words("WUXA_PPSCLR", before.ppsclr, after.ppsclr);
    words("HOLVEN_MSDIEL", before.msdiel, after.msdiel);
    words("HOLVEN_FRENE", before.frene, after.frene);
    // The cast through unsigned char keeps bytes above 127 positive in the Word fields, even where
    // char is signed.
    for (std::size_t i = 0; i < before.errout.size() && i < after.errout.size(); ++i)
        if (before.errout[i] != after.errout[i])
            out.push_back({"KEL_ERROUT", static_cast<std::int64_t>(i),
                           static_cast<unsigned char>(before.errout[i]),
                           static_cast<unsigned char>(after.errout[i])});
    return out;
}

// Looks the slots up when called, not when the snapshots were taken, so compare before laying any
// of them out again. Only data words count as inside: a changed guard is reported even for a
// listed slot.
std::vector<Change> changes_outside(const Snapshot& before, const Snapshot& after,
                                    std::initializer_list<std::int64_t> slots,
                                    std::initializer_list<std::string_view> areas) {
    std::vector<Change> out;
    for (Change& c : diff(before, after)) {
        // Listing "KEL_PLEX" as an area exempts the whole store, whatever the slots say.
        if (std::find(areas.begin(), areas.end(), c.area) != areas.end()) continue;
        bool inside = false;
        if (c.area == "KEL_PLEX")
            for (std::int64_t slot : slots)
                if (const Region* r = find(slot))
                    inside = inside || (c.index >= r->offset && c.index < r->offset + r->words);
        if (!inside) out.push_back(std::move(c));
    }
    return out;
}

} // namespace tobrix::emu

using namespace tobrix::emu;

extern "C" std::int64_t KEL_IRRCHK(const std::int64_t ident[2], const std::int64_t* cls,
                                   const std::int64_t* num, const std::int64_t* glob10,
                                   const std::int64_t* glob7, const std::int64_t* c0,
                                   const std::int64_t* c1, const std::int64_t* c2) {
    // Copies the values behind the pointers at once, so the log keeps what the routine passed even
    // if the gate then changes those host words. The last two fields compare addresses, which
    // tells the host's own word from a copy with the same value.
    GateCall call{{ident[0], ident[1]},
                  *cls,
                  *num,
                  *glob10,
                  *glob7,
                  *c0,
                  *c1,
                  *c2,
                  glob10 == &KEL_GLOBAL[10],
                  glob7 == &KEL_GLOBAL[7]};
    if (state().recording) state().gate_calls.push_back(call);
    // Calls the stored function itself, not a copy, because the gate from set_gate_changes() keeps
    // its call count inside. With no gate set, the answer is 1.
    return state().gate ? state().gate(call) : 1;
}

extern "C" void KEL_ERRPRT(const std::int64_t* nlines) {
    if (!state().recording) return;
    Printed p{*nlines, {}};
    // The buffer holds 800 characters, or 10 lines of 80. A count of 12 is logged as 12 with 10
    // lines, and a negative one with none.
    const std::int64_t n = std::clamp<std::int64_t>(*nlines, 0, 10);
    for (std::int64_t line = 0; line < n; ++line) p.lines.emplace_back(KEL_ERROUT + 80 * line, 80);
    state().printed.push_back(std::move(p));
}

extern "C" void QANDU_GM05BB(const std::int64_t* mode, const std::int64_t* n, const double* charge,
                             const double* three, const double* one) {
    // Only the mode is read. The rest are kept as addresses, which can be checked against
    // component_count_cell() or turned into store indices by store_index().
    Gm05Call call{mode, *mode, n, charge, three, one};
    if (state().recording) state().gm05_calls.push_back(call);
    // Runs with recording off too, and gets the local record rather than the log entry.
    if (state().gm05_hook) state().gm05_hook(call);
}
