// Asks for the cache line that holds a word, ahead of its use.
#pragma once

namespace tobrix::common {

// The line holding *p into every cache level; p must point into a block. As an instruction of
// its own: GCC drops __builtin_prefetch from a lambda inlined into a function compiled for
// another target, which is how the AVX2 path is built.
[[gnu::always_inline]] inline void prefetch(const void* p) noexcept {
#if defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

} // namespace tobrix::common
