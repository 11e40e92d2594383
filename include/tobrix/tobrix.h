/*
 * tobrix: parameter preparation for electrolyte activity-coefficient models.
 *
 * The host loads libtobrix.so and calls these routines by name. Every argument is passed by
 * reference as the address of an 8-byte signed integer; no routine returns a value, throws,
 * allocates or keeps state between calls. The library's only storage is one mode cell each for
 * TOBRIX_GM05RK and TOBRIX_GM05SR, whose address the sibling model-05 routine receives; it is set
 * afresh on every call that passes it, so no value carries from one call to the next. The
 * routines work in place on the host's blocks, run on the caller's thread and take no locks, so
 * the host calls them one at a time. Each one leaves the caller's floating-point environment
 * (rounding mode, exception masks and flags) as it found it.
 *
 * Symbols the host process must provide (C linkage, resolved by the loader when the library is
 * loaded; the library defines none of them). Blocks are arrays of 8-byte words unless said:
 *
 *   KEL_PLEX       the parameter store; every parameter block lives in it.
 *   KEL_IPOFF1     the offset table: element e of slot k's block is KEL_PLEX[KEL_IPOFF1[k] + e].
 *   KEL_IPOFF4     word 1: store offset of the component IDs (two words per component, four
 *                  characters in the first four bytes of each).
 *   KEL_NCOMP      word 0: N, the number of components; word 11: the designated component,
 *                  counting from 1.
 *   KEL_GLOBAL     words 10 and 7: passed by address to the message gate; word 29: the mode word
 *                  (100 is the only value treated specially).
 *   KEL_RGLOB      reals; word 0: the missing-value marker, word 1: the tolerance.
 *   KEL_ERROUT     800 characters: the message buffer, 10 lines of 80. Warnings write lines 1-3.
 *   KEL_ERRTWO     word 15: the warnings' delimiter character, in its first byte.
 *   KEL_DBGOUT     words 71 and 74: switches, tested for non-zero.
 *   WUXA_PPSCLR    words 62-67: size cells of the packed pair blocks (NM, NC, NA, R1, R2, R3),
 *                  written by the electrolyte routines and left there.
 *   HOLVEN_MSDIEL  words 0 and 1: written with two physical constants by TOBRIX_GMSA81.
 *   HOLVEN_FRENE   word 0: written with a physical constant by TOBRIX_GMSA81.
 *
 *   int64_t KEL_IRRCHK(ident[2], class, number, &KEL_GLOBAL[10], &KEL_GLOBAL[7], 0, 1, 2)
 *       the message gate, asked before every warning; 0 means do not issue it.
 *   void KEL_ERRPRT(nlines)
 *       the message printer, called with 3 after a warning is written to KEL_ERROUT.
 *   void QANDU_GM05BB(mode, &KEL_NCOMP[0], charge, three, one)
 *       the sibling model-05 routine, called by TOBRIX_GM05RK and TOBRIX_GM05SR per data set.
 *
 * The host guarantees that every block is as large as its layout requires for N components and
 * S data sets; the library validates nothing of what the host provides, with three exceptions
 * that keep a bad value from corrupting the store or passing for a given one:
 *   - TOBRIX_GM081, TOBRIX_GM081E, TOBRIX_GM051E skip every electrolyte pair of a component whose
 *     index-block number is not finite or lies outside 1..count of its kind, and every pair of two
 *     like ions with the same number: nothing is read, written or warned for them;
 *   - TOBRIX_GMSA81 leaves a missing slot-213 word missing when its slot-364 source is missing;
 *   - TOBRIX_GM18A makes no estimate from a missing per-component input (slots 165 and 170).
 */
#ifndef TOBRIX_TOBRIX_H
#define TOBRIX_TOBRIX_H

#include <stdint.h>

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
