// Host states for measuring the routines: for every exported model routine, the blocks it reads
// and writes, laid out in the emulator for N components (a third each molecules, cations and
// anions) and S data sets, and filled with a reproducible mix of values that takes every branch of
// the routine's rules while issuing few warnings.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tobrix::bench {

using Routine = void (*)(const std::int64_t*) noexcept;

struct HostCase {
    const char* name; // routine code, "GM081"
    Routine routine;
    // Lays out and fills the routine's blocks on a freshly reset emulator; throws
    // std::length_error when the emulator's store cannot hold them.
    void (*lay_out)(std::int64_t n, std::int64_t s);
    // Words the routine must read or write for N and S (0: it touches no store word).
    std::int64_t (*words)(std::int64_t n, std::int64_t s);
    bool warns; // reports through the message gate
    bool cubic; // has blocks of N^3 words
    // The electrolyte routines: the store words of the X and Y of every pair, in the order the
    // routine visits the pairs, on the state that lay_out left (null for the other routines). The
    // emulator's store has fewer than 2^32 words.
    std::vector<std::uint32_t> (*pair_order)(std::int64_t n, std::int64_t s) = nullptr;
};

// Every model routine (all exported routines but the pure position function).
std::span<const HostCase> host_cases();

// A store range: the words of one laid-out block.
struct StoreRange {
    std::int64_t offset;
    std::int64_t words;
};

// Every block laid out since the last reset, the component-ID block included, in store order.
std::vector<StoreRange> laid_out_blocks();

// N components, a third each molecules, cations and anions (molecules first, then cations, then
// anions; the remainder of N / 3 goes to the anions).
void set_components(std::int64_t n);

} // namespace tobrix::bench
