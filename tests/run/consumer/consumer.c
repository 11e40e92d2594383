/* A tiny host built against an installed tobrix: it defines the host's blocks and routines
 * (declared by the installed tobrix/host.h, which checks them), lays out two components with a
 * default block and a target block, lets TOBRIX_VAQ003 fill the missing words and asks
 * TOBRIX_STORE2 for a packed position. Exit 0 when all is right. */
#include <stdio.h>
#include <string.h>

#include <tobrix/tobrix.h>

int64_t KEL_PLEX[64];
int64_t KEL_IPOFF1[TOBRIX_KEL_IPOFF1_MIN];
int64_t KEL_IPOFF4[TOBRIX_KEL_IPOFF4_MIN];
int64_t KEL_NCOMP[TOBRIX_KEL_NCOMP_MIN];
int64_t KEL_GLOBAL[TOBRIX_KEL_GLOBAL_MIN];
int64_t KEL_RGLOB[TOBRIX_KEL_RGLOB_MIN];
char KEL_ERROUT[TOBRIX_KEL_ERROUT_MIN];
int64_t KEL_ERRTWO[TOBRIX_KEL_ERRTWO_MIN];
int64_t KEL_DBGOUT[TOBRIX_KEL_DBGOUT_MIN];
int64_t WUXA_PPSCLR[TOBRIX_WUXA_PPSCLR_MIN];
int64_t HOLVEN_MSDIEL[TOBRIX_HOLVEN_MSDIEL_MIN];
int64_t HOLVEN_FRENE[TOBRIX_HOLVEN_FRENE_MIN];
TOBRIX_HOST_CHECK_SIZES();

int64_t KEL_IRRCHK(const int64_t ident[2], const int64_t* cls, const int64_t* num,
                   const int64_t* g10, const int64_t* g7, const int64_t* c0, const int64_t* c1,
                   const int64_t* c2) {
    (void)ident, (void)cls, (void)num, (void)g10, (void)g7, (void)c0, (void)c1, (void)c2;
    return 0;
}
void KEL_ERRPRT(const int64_t* nlines) {
    (void)nlines;
}
void QANDU_GM05BB(const int64_t* mode, const int64_t* n, const double* charge, const double* three,
                  const double* one) {
    (void)mode, (void)n, (void)charge, (void)three, (void)one;
}

static void put(int64_t word, double v) {
    memcpy(&KEL_PLEX[word], &v, sizeof v);
}
static double get(int64_t word) {
    double v;
    memcpy(&v, &KEL_PLEX[word], sizeof v);
    return v;
}

int main(void) {
    const double marker = 1e35;
    memcpy(&KEL_RGLOB[0], &marker, sizeof marker);
    KEL_NCOMP[0] = 2;
    KEL_IPOFF1[438] = 0; /* defaults: words 0, 1 */
    KEL_IPOFF1[448] = 8; /* target: words 8 to 11 */
    put(0, 1.5);
    put(1, 2.5);
    put(8, marker);
    put(9, marker);
    put(10, 0.75);
    put(11, marker);
    const int64_t sets = 1;
    TOBRIX_VAQ003(&sets);
    const int filled = get(8) == 1.5 && get(9) == marker && get(10) == 0.75 && get(11) == marker;

    const int64_t mode = 2, i = 1, j = 1, k = 2, nm = 2, nc = 2, na = 2, r1 = 8, r2 = 8, r3 = 4;
    int64_t position = -1;
    TOBRIX_STORE2(&mode, &i, &j, &k, &position, &nm, &nc, &na, &r1, &r2, &r3);

    printf("tobrix %s: VAQ003 %s, STORE2 position %lld\n", TOBRIX_VERSION,
           filled ? "filled" : "WRONG", (long long)position);
    return filled && position == 17 ? 0 : 1;
}
