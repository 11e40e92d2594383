// Which vector instructions the hot loops use: SSE2, which every x86-64 CPU has, or AVX2 where
// the CPU has it and the operating system saves its registers. The choice is made on the first
// call that asks, not when the library is loaded, and kept in one cell for the life of the
// process: the answer never changes, so two threads asking at once store the same value.
// Both paths give the same results word for word.
#pragma once

namespace tobrix::isa {

enum class Isa : int { sse2 = 1, avx2 = 2 };

// The path the routines take.
Isa selected() noexcept;

// The CPU runs AVX2 code (asks the CPU, every time).
bool cpu_has_avx2() noexcept;

// The words cpu_has_avx2() decides on: the highest standard CPUID leaf, ECX of leaf 1, the low
// half of XCR0 (read only when leaf 1 reports OSXSAVE, else 0) and EBX of leaf 7, subleaf 0
// (read only when leaf 7 exists, else 0).
struct CpuWords {
    unsigned max_leaf, leaf1_ecx, xcr0, leaf7_ebx;
};

// The decision on them: the CPU has AVX and AVX2, and the operating system saves the SSE and AVX
// register state.
bool avx2_usable(const CpuWords& words) noexcept;

// For the tests, which run every path on every machine: selected() answers `isa` from now on,
// or SSE2 when AVX2 is asked for and the CPU lacks it. Returns the path now in force.
Isa force(Isa isa) noexcept;

} // namespace tobrix::isa
