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

// For the tests, which run every path on every machine: selected() answers `isa` from now on,
// or SSE2 when AVX2 is asked for and the CPU lacks it. Returns the path now in force.
Isa force(Isa isa) noexcept;

} // namespace tobrix::isa
