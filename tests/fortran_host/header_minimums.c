/* The Fortran host's minimum sizes against the C header's, in the order of tobrix_host.f90. */
#include <stdint.h>

#include <tobrix/host.h>

int64_t header_minimums_disagree(const int64_t fortran[11]) {
    static const int64_t header[11] = {
        TOBRIX_KEL_IPOFF1_MIN,    TOBRIX_KEL_IPOFF4_MIN,  TOBRIX_KEL_NCOMP_MIN,
        TOBRIX_KEL_GLOBAL_MIN,    TOBRIX_KEL_RGLOB_MIN,   TOBRIX_KEL_ERROUT_MIN,
        TOBRIX_KEL_ERRTWO_MIN,    TOBRIX_KEL_DBGOUT_MIN,  TOBRIX_WUXA_PPSCLR_MIN,
        TOBRIX_HOLVEN_MSDIEL_MIN, TOBRIX_HOLVEN_FRENE_MIN};
    int64_t disagree = 0;
    for (int i = 0; i < 11; ++i) disagree += fortran[i] != header[i];
    return disagree;
}
