// Host emulator: defines every host and sibling symbol that libtobrix.so expects, and lets tests,
// tools and benchmarks lay out a host state, drive the routines and see what the host saw.
//
// The emulated store is KEL_PLEX. Each block laid out for an offset-table slot gets guard words
// before and after it, so a write past either end shows up in damaged_guards(). Store words that
// no block covers (the first words of the store included) show up in a snapshot diff.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tobrix::emu {

using Word = std::int64_t;

// 1 GiB of zero-initialised storage: the kernel commits a page only when it is first touched, so a
// small host state costs no more than it would in a small store, and GM18's N^3 blocks fit at
// N = 240 (five blocks of 13.8M words).
inline constexpr std::int64_t kStoreWords = std::int64_t{1} << 27;
inline constexpr std::int64_t kSlots = 2048;
inline constexpr std::int64_t kGuardWords = 4;
// The first words of the store belong to no block: a slot that was never laid out points here.
inline constexpr std::int64_t kReservedWords = 64;
inline constexpr Word kGuard = static_cast<Word>(0x7FF4'DEAD'BEEF'0BADull); // a signalling NaN
inline constexpr std::int64_t kIdBlock = -1; // pseudo-slot of the component-ID block
inline constexpr std::int64_t kErroutChars = 800;

// Defaults set by reset().
inline constexpr double kDefaultMarker = 1e35;
inline constexpr double kDefaultTolerance = 1e-6;

struct Component {
    std::string id; // at most 8 characters, blank-padded
    double charge;
};

// Back to a fresh host: store and every host block zeroed, no blocks laid out, logs empty,
// marker kDefaultMarker, tolerance kDefaultTolerance, mode word 0, delimiter '"', gate answering
// 1, no GM05BB hook, recording on.
void reset();

// With recording off the gate still answers and the GM05BB hook still runs, but no call is logged:
// the host then allocates nothing while a routine runs, and logs do not grow over millions of calls
// (benchmarks, allocation checks).
void set_recording(bool on);

// --- The store -------------------------------------------------------------------------------

// Lays out a block of `words` words for `slot` (kIdBlock for the component IDs), every word set to
// `fill`, and points the offset table at it. A slot laid out again gets a new block. Returns OFF.
std::int64_t layout(std::int64_t slot, std::int64_t words, Word fill = 0);
std::int64_t layout_reals(std::int64_t slot, std::span<const double> values);
std::int64_t layout_reals(std::int64_t slot, std::initializer_list<double> values);

bool laid_out(std::int64_t slot);
std::int64_t offset(std::int64_t slot);
std::int64_t block_words(std::int64_t slot);

double real(std::int64_t slot, std::int64_t e);
Word word(std::int64_t slot, std::int64_t e);
void set_real(std::int64_t slot, std::int64_t e, double v);
void set_word(std::int64_t slot, std::int64_t e, Word w);
std::vector<double> reals(std::int64_t slot);
std::vector<Word> words(std::int64_t slot);
// Writes values from element 0 on.
void set_reals(std::int64_t slot, std::span<const double> values);
void set_reals(std::int64_t slot, std::initializer_list<double> values);

// Store word index of an address inside KEL_PLEX (-1 when it lies outside).
std::int64_t store_index(const void* address);
Word* store();

struct GuardDamage {
    std::int64_t slot;
    std::int64_t store_word;
    Word value;
};
std::vector<GuardDamage> damaged_guards();

// --- Components and host settings --------------------------------------------------------------

// Writes N and lays out the charge block (slot 13), the component IDs and the three index blocks
// (180 anions, 181 cations, 182 molecules), each component numbered from 1 within its kind in
// component order; elements of other kinds hold 0.0.
void set_components(std::span<const Component> components);
void set_components(std::initializer_list<Component> components);
// Raw ID words of component x (for IDs with unusual bytes).
void set_id_words(std::int64_t x, Word first, Word second);
// Packs up to 4 characters into the first bytes of a word, the rest blanks.
Word pack4(std::string_view text);
// Packs up to 8 characters into a word in memory order, blank-padded.
Word pack8(std::string_view text);
std::string unpack8(Word w);

void set_component_count(std::int64_t n);
void set_designated(std::int64_t number);
void set_marker(double m);
void set_tolerance(double t);
void set_mode(std::int64_t mode);
void set_global(std::int64_t word, Word value);
void set_switch(std::int64_t word, Word value);
void set_delimiter(char c);
void set_delimiter_word(Word w);

double marker();
double tolerance();
std::array<Word, 6> size_cells();
void set_size_cells(const std::array<Word, 6>& cells);
Word msdiel(std::int64_t word);
Word frene(std::int64_t word);

// --- Message gate and printer ------------------------------------------------------------------

struct GateCall {
    std::array<Word, 2> ident;
    Word cls, number, glob10, glob7, c0, c1, c2;
    bool glob10_is_host_word; // the address was that of KEL_GLOBAL word 10 itself
    bool glob7_is_host_word;
    std::string ident_text() const; // the 16 characters
};
using GatePolicy = std::function<Word(const GateCall&)>;
void set_gate(GatePolicy policy);
void set_gate_answer(Word answer);
const std::vector<GateCall>& gate_calls();

// What a host's message handler may change while it answers, which the routines must see from
// then on: the tolerance, the mode word or a debug switch (KEL_DBGOUT word `word`).
struct HostChange {
    enum class What { tolerance, mode, debug_switch };
    std::size_t call; // the gate's call, counted from 1 (logged or not), that makes the change
    What what;
    Word value; // the tolerance's bits, the mode word or the switch's value
    std::int64_t word = 71;
};
// A gate that makes each change at its call, before it answers as `answer` does (1 if empty).
void set_gate_changes(std::vector<HostChange> changes, GatePolicy answer = {});

struct Printed {
    Word nlines;
    std::vector<std::string> lines; // the first nlines lines of the buffer, 80 characters each
};
const std::vector<Printed>& printed();
// Every printed line, trailing blanks trimmed, in order.
std::vector<std::string> printed_lines();
std::string message_buffer();
void set_message_buffer(std::string_view text);

// --- Sibling routine QANDU_GM05BB ----------------------------------------------------------------

struct Gm05Call {
    const Word* mode_address;
    Word mode;
    const Word* n_address;
    const void* charge;
    const void* three;
    const void* one;
};
const std::vector<Gm05Call>& gm05_calls();
// Runs inside every QANDU_GM05BB call, after it is logged (for example to change N).
void set_gm05_hook(std::function<void(const Gm05Call&)> hook);
const Word* component_count_cell();

// --- Snapshots -----------------------------------------------------------------------------------

// Every host word that a routine could reach: the store up to the last block, and the small blocks.
struct Snapshot {
    std::vector<Word> store;
    std::vector<Word> ipoff1, ipoff4, ncomp, global, rglob, errtwo, dbgout, ppsclr, msdiel, frene;
    std::string errout;
};
Snapshot snapshot();

struct Change {
    std::string area;   // "KEL_PLEX", "WUXA_PPSCLR", ... ("KEL_ERROUT" indexes characters)
    std::int64_t index; // word (or character) index in that area
    Word before, after;
};
std::vector<Change> diff(const Snapshot& before, const Snapshot& after);
// Changes that lie in KEL_PLEX outside the blocks of the given slots, or in any other area
// except the listed ones.
std::vector<Change> changes_outside(const Snapshot& before, const Snapshot& after,
                                    std::initializer_list<std::int64_t> slots,
                                    std::initializer_list<std::string_view> areas = {});

} // namespace tobrix::emu
