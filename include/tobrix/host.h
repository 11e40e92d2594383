/*
 * tobrix: the host's side of the interface.
 *
 * libtobrix.so references these blocks and routines and defines none of them: the host process
 * (or its sibling libraries) defines each one with C linkage, and the loader resolves them when
 * the library is loaded. A host that includes this header where it defines them gets a compile
 * error if a definition disagrees with what the library expects; TOBRIX_HOST_CHECK_SIZE checks a
 * block's size against its minimum where the definition is visible.
 *
 * Every word is 8 bytes: integers signed, reals IEEE 754 doubles, read and written word for word;
 * a word that holds characters holds them in its first bytes. Positions count from 0. Minimum
 * sizes are in words, for KEL_ERROUT in characters; a host may make any block larger. The store
 * has no fixed minimum: it must hold every block the offset table points at, each as large as its
 * layout requires for N components and S data sets.
 */
#ifndef TOBRIX_HOST_H
#define TOBRIX_HOST_H

#include <stdint.h>

/* Exported even from a host built with hidden visibility, so that the loader finds them. */
#if defined(__GNUC__)
#define TOBRIX_HOST_SYMBOL __attribute__((visibility("default")))
#else
#define TOBRIX_HOST_SYMBOL
#endif

/* Minimum sizes. */
#define TOBRIX_KEL_IPOFF1_MIN 1460 /* slots 0 to 1459 */
#define TOBRIX_KEL_IPOFF4_MIN 2    /* word 1 */
#define TOBRIX_KEL_NCOMP_MIN 12    /* words 0 and 11 */
#define TOBRIX_KEL_GLOBAL_MIN 30   /* words 7, 10 and 29 */
#define TOBRIX_KEL_RGLOB_MIN 2     /* words 0 and 1 */
#define TOBRIX_KEL_ERROUT_MIN 800  /* characters: 10 lines of 80 */
#define TOBRIX_KEL_ERRTWO_MIN 16   /* word 15 */
#define TOBRIX_KEL_DBGOUT_MIN 75   /* words 71 and 74 */
#define TOBRIX_WUXA_PPSCLR_MIN 68  /* words 62 to 67 */
#define TOBRIX_HOLVEN_MSDIEL_MIN 2 /* words 0 and 1 */
#define TOBRIX_HOLVEN_FRENE_MIN 1  /* word 0 */

/* Fails to compile where BLOCK is defined with fewer elements than TOBRIX_<BLOCK>_MIN. */
#ifdef __cplusplus
#define TOBRIX_HOST_CHECK_SIZE(block)                                                              \
    static_assert(sizeof(block) / sizeof((block)[0]) >= TOBRIX_##block##_MIN,                      \
                  #block " is smaller than the library requires")
#else
#define TOBRIX_HOST_CHECK_SIZE(block)                                                              \
    _Static_assert(sizeof(block) / sizeof((block)[0]) >= TOBRIX_##block##_MIN,                     \
                   #block " is smaller than the library requires")
#endif

/* The same for every block of fixed minimum size, in a file that defines them all. */
#define TOBRIX_HOST_CHECK_SIZES()                                                                  \
    TOBRIX_HOST_CHECK_SIZE(KEL_IPOFF1);                                                            \
    TOBRIX_HOST_CHECK_SIZE(KEL_IPOFF4);                                                            \
    TOBRIX_HOST_CHECK_SIZE(KEL_NCOMP);                                                             \
    TOBRIX_HOST_CHECK_SIZE(KEL_GLOBAL);                                                            \
    TOBRIX_HOST_CHECK_SIZE(KEL_RGLOB);                                                             \
    TOBRIX_HOST_CHECK_SIZE(KEL_ERROUT);                                                            \
    TOBRIX_HOST_CHECK_SIZE(KEL_ERRTWO);                                                            \
    TOBRIX_HOST_CHECK_SIZE(KEL_DBGOUT);                                                            \
    TOBRIX_HOST_CHECK_SIZE(WUXA_PPSCLR);                                                           \
    TOBRIX_HOST_CHECK_SIZE(HOLVEN_MSDIEL);                                                         \
    TOBRIX_HOST_CHECK_SIZE(HOLVEN_FRENE)

#ifdef __cplusplus
extern "C" {
#endif

/* The host's data-management library. */
/* The parameter store, holding every block. */
TOBRIX_HOST_SYMBOL extern int64_t KEL_PLEX[];
/* The offset table: element e of slot k's block is KEL_PLEX[KEL_IPOFF1[k] + e]. */
TOBRIX_HOST_SYMBOL extern int64_t KEL_IPOFF1[];
/* Word 1: store offset of the component IDs, two words per component, 4 characters in each. */
TOBRIX_HOST_SYMBOL extern int64_t KEL_IPOFF4[];
/* Word 0: N, the number of components; word 11: the designated component, counting from 1. */
TOBRIX_HOST_SYMBOL extern int64_t KEL_NCOMP[];
/* Words 10 and 7: handed to the message gate by address; word 29: the mode word. */
TOBRIX_HOST_SYMBOL extern int64_t KEL_GLOBAL[];
/* Reals; word 0: the missing-value marker, word 1: the tolerance. */
TOBRIX_HOST_SYMBOL extern int64_t KEL_RGLOB[];
/* The message buffer, 10 lines of 80 characters; warnings write lines 1 to 3. */
TOBRIX_HOST_SYMBOL extern char KEL_ERROUT[];
/* Word 15: the warnings' delimiter character, in its first byte. */
TOBRIX_HOST_SYMBOL extern int64_t KEL_ERRTWO[];
/* Words 71 and 74: debug switches, tested for non-zero. */
TOBRIX_HOST_SYMBOL extern int64_t KEL_DBGOUT[];
/* The message gate, asked before every warning as (ident, class, number, &KEL_GLOBAL[10],
 * &KEL_GLOBAL[7], 0, 1, 2); an answer of 0 means the warning is not issued. */
TOBRIX_HOST_SYMBOL int64_t KEL_IRRCHK(const int64_t ident[2], const int64_t* cls,
                                      const int64_t* num, const int64_t* glob10,
                                      const int64_t* glob7, const int64_t* c0, const int64_t* c1,
                                      const int64_t* c2);
/* The message printer, called with 3 once a warning is in lines 1 to 3 of KEL_ERROUT. */
TOBRIX_HOST_SYMBOL void KEL_ERRPRT(const int64_t* nlines);

/* Sibling libraries. */
/* Words 62 to 67: size cells of the packed pair blocks (NM, NC, NA, R1, R2, R3), written by the
 * electrolyte routines and left there. */
TOBRIX_HOST_SYMBOL extern int64_t WUXA_PPSCLR[];
/* Words 0 and 1: two physical constants, written by TOBRIX_GMSA81. */
TOBRIX_HOST_SYMBOL extern int64_t HOLVEN_MSDIEL[];
/* Word 0: a physical constant, written by TOBRIX_GMSA81. */
TOBRIX_HOST_SYMBOL extern int64_t HOLVEN_FRENE[];
/* The model-05 set-up, called by TOBRIX_GM05RK and TOBRIX_GM05SR once per data set as (mode,
 * &KEL_NCOMP[0], charge, three, one): that data set's sections of slots 13, 28 and 1451. */
TOBRIX_HOST_SYMBOL void QANDU_GM05BB(const int64_t* mode, const int64_t* n, const double* charge,
                                     const double* three, const double* one);

#ifdef __cplusplus
}
#endif

#endif
