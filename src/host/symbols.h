// The host's and sibling libraries' blocks and routines, as the loader resolves them from the
// host process. This file and the rest of src/host are the only code that names them.
#pragma once

#include <cstdint>

#define TOBRIX_HOST_SYMBOL __attribute__((visibility("default")))

extern "C" {
TOBRIX_HOST_SYMBOL extern std::int64_t KEL_PLEX[];    // parameter store
TOBRIX_HOST_SYMBOL extern std::int64_t KEL_IPOFF1[];  // offset table, one word per slot
TOBRIX_HOST_SYMBOL extern std::int64_t KEL_IPOFF4[];  // word 1: offset of the component IDs
TOBRIX_HOST_SYMBOL extern std::int64_t KEL_NCOMP[];   // 0: N; 11: designated component
TOBRIX_HOST_SYMBOL extern std::int64_t KEL_GLOBAL[];  // 7, 10: gate words; 29: mode word
TOBRIX_HOST_SYMBOL extern std::int64_t KEL_RGLOB[];   // reals: 0 marker, 1 tolerance
TOBRIX_HOST_SYMBOL extern char KEL_ERROUT[800];       // message buffer, 10 lines of 80
TOBRIX_HOST_SYMBOL extern std::int64_t KEL_ERRTWO[];  // word 15: delimiter in its first byte
TOBRIX_HOST_SYMBOL extern std::int64_t KEL_DBGOUT[];  // debug switches 71 and 74
TOBRIX_HOST_SYMBOL extern std::int64_t WUXA_PPSCLR[]; // words 62..67: packed-block size cells
TOBRIX_HOST_SYMBOL extern std::int64_t HOLVEN_MSDIEL[];
TOBRIX_HOST_SYMBOL extern std::int64_t HOLVEN_FRENE[];

TOBRIX_HOST_SYMBOL std::int64_t KEL_IRRCHK(const std::int64_t ident[2], const std::int64_t* cls,
                                           const std::int64_t* num, const std::int64_t* glob10,
                                           const std::int64_t* glob7, const std::int64_t* c0,
                                           const std::int64_t* c1, const std::int64_t* c2);
TOBRIX_HOST_SYMBOL void KEL_ERRPRT(const std::int64_t* nlines);
TOBRIX_HOST_SYMBOL void QANDU_GM05BB(const std::int64_t* mode, const std::int64_t* n,
                                     const double* charge, const double* three, const double* one);
}
