/*
 * tobrix: parameter preparation for electrolyte activity-coefficient models.
 *
 * The host loads libtobrix.so and calls these routines by name. Every argument is passed by
 * reference as the address of an 8-byte signed integer; no routine returns a value, throws,
 * allocates or keeps state between calls. The library's only storage is one mode cell each for
 * TOBRIX_GM05RK and TOBRIX_GM05SR, whose address the sibling model-05 routine receives, set
 * afresh on every call that passes it, and one cell that remembers from the first call on which
 * vector instructions the processor has, which selects code with the same results either way.
 * So no value that affects a result carries from one call to the next. The
 * routines work in place on the host's blocks, run on the caller's thread and take no locks, so
 * the host calls them one at a time. Each one leaves the caller's floating-point environment
 * (rounding mode, exception masks and flags) as it found it.
 *
 * The host process defines the blocks and routines that the library references: they are
 * declared, with their minimum sizes, in tobrix/host.h, which this header includes.
 *
 * The host guarantees that every block is as large as its layout requires for N components and
 * S data sets; the library validates nothing of what the host provides, with four exceptions
 * that keep a bad value from corrupting the store or passing for a given one:
 *   - TOBRIX_GM081, TOBRIX_GM081E, TOBRIX_GM051E skip every electrolyte pair of a component whose
 *     index-block number is not finite or lies outside 1..count of its kind, and every pair of two
 *     like ions with the same number: nothing is read, written or warned for them;
 *   - TOBRIX_GMSA81 leaves a missing slot-213 word missing when its slot-364 source is missing;
 *   - TOBRIX_GM18A makes no estimate from a missing per-component input (slots 165 and 170);
 *   - TOBRIX_GM05RK and TOBRIX_GM05SR take N <= 0 as no components: every section they hand to
 *     QANDU_GM05BB starts at its block's first word.
 * docs/integrating.md gives the reason for each.
 */
#ifndef TOBRIX_TOBRIX_H
#define TOBRIX_TOBRIX_H

#include <stdint.h>

#include <tobrix/host.h>
#include <tobrix/version.h>

#if defined(__GNUC__)
#define TOBRIX_API __attribute__((visibility("default")))
#else
#define TOBRIX_API
#endif

#ifdef __cplusplus
#define TOBRIX_NOEXCEPT noexcept
extern "C" {
#else
#define TOBRIX_NOEXCEPT
#endif

/* Model preparation routines: s is the number of data sets, read and never written. */
TOBRIX_API void TOBRIX_GM081(const int64_t* s) TOBRIX_NOEXCEPT;
TOBRIX_API void TOBRIX_GM081E(const int64_t* s) TOBRIX_NOEXCEPT;
TOBRIX_API void TOBRIX_GM051E(const int64_t* s) TOBRIX_NOEXCEPT;
TOBRIX_API void TOBRIX_GM05RK(const int64_t* s) TOBRIX_NOEXCEPT;
TOBRIX_API void TOBRIX_GM05SR(const int64_t* s) TOBRIX_NOEXCEPT;
TOBRIX_API void TOBRIX_GM18(const int64_t* s) TOBRIX_NOEXCEPT;
TOBRIX_API void TOBRIX_GM18A(const int64_t* s) TOBRIX_NOEXCEPT;
TOBRIX_API void TOBRIX_GMSA81(const int64_t* s) TOBRIX_NOEXCEPT;
TOBRIX_API void TOBRIX_VAQ003(const int64_t* s) TOBRIX_NOEXCEPT;

/*
 * Position of a pair in the packed electrolyte pair block, counted from 0 within one data set's
 * part, written to *result. mode 1: common-cation region (i second anion, j cation, k first
 * anion); 2: common-anion region (i second cation, j anion, k first cation); 3: second
 * molecule-electrolyte region (i anion, j cation, k molecule); 4: first molecule-electrolyte
 * region (i cation, j anion, k molecule); any other mode: molecule-pair layout (i row, j column).
 * Indices count from 1. Only the arguments the mode uses are read. Arithmetic wraps; nothing is
 * validated.
 */
TOBRIX_API void TOBRIX_STORE2(const int64_t* mode, const int64_t* i, const int64_t* j,
                              const int64_t* k, int64_t* result, const int64_t* nm,
                              const int64_t* nc, const int64_t* na, const int64_t* r1,
                              const int64_t* r2, const int64_t* r3) TOBRIX_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
