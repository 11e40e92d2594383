/* A host that loads libtobrix.so at run time with dlopen, as docs/integrating.md describes.
 *
 * The library leaves the host symbols undefined; when the host loads it, the loader binds them to
 * the host's own definitions, which it finds only if the host program exports them: link it with
 * -rdynamic (in CMake: set_target_properties(host PROPERTIES ENABLE_EXPORTS ON)). This program
 * checks that before it loads the library, so a missing -rdynamic gets a clear message instead
 * of "undefined symbol: KEL_PLEX".
 *
 *   dlopen_host [LIBRARY]    (default libtobrix.so.0, found by the loader's usual search)
 * Exit status: 0 the routines ran and gave the expected results, 1 a wrong result, 3 the library
 * cannot be loaded or lacks a routine. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <tobrix/tobrix.h>

/* The host's blocks and routines, as tobrix/host.h declares them. */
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
                   const int64_t* glob10, const int64_t* glob7, const int64_t* c0,
                   const int64_t* c1, const int64_t* c2) {
    (void)ident, (void)cls, (void)num, (void)glob10, (void)glob7, (void)c0, (void)c1, (void)c2;
    return 1; /* issue every warning */
}
void KEL_ERRPRT(const int64_t* nlines) {
    for (int64_t line = 0; line < *nlines; ++line) printf("%.80s\n", KEL_ERROUT + 80 * line);
}
void QANDU_GM05BB(const int64_t* mode, const int64_t* n, const double* charge, const double* three,
                  const double* one) {
    (void)mode, (void)n, (void)charge, (void)three, (void)one;
}

typedef void model_routine(const int64_t* s);

static void put(int64_t word, double v) {
    memcpy(&KEL_PLEX[word], &v, sizeof v);
}
static double get(int64_t word) {
    double v;
    memcpy(&v, &KEL_PLEX[word], sizeof v);
    return v;
}

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "libtobrix.so.0";

    /* The library can bind to our definitions only if they are in our dynamic symbol table. */
    if (dlsym(RTLD_DEFAULT, "KEL_PLEX") != (void*)KEL_PLEX) {
        fprintf(stderr, "dlopen_host: this program does not export the host symbols (KEL_PLEX is "
                        "not in its dynamic symbol table): link it with -rdynamic, or in CMake "
                        "set its ENABLE_EXPORTS property\n");
        return 3;
    }
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "dlopen_host: cannot load %s: %s\n", path, dlerror());
        return 3;
    }
    model_routine* vaq003;
    *(void**)&vaq003 = dlsym(library, "TOBRIX_VAQ003");
    if (!vaq003) {
        fprintf(stderr, "dlopen_host: %s has no routine TOBRIX_VAQ003\n", path);
        return 3;
    }

    /* Two components: per-component defaults (slot 438) fill the missing words of slot 448. */
    const double marker = 1e35;
    memcpy(&KEL_RGLOB[0], &marker, sizeof marker);
    KEL_NCOMP[0] = 2;
    KEL_IPOFF1[438] = 0;
    KEL_IPOFF1[448] = 8;
    put(0, 1.5);
    put(1, 2.5);
    put(8, marker);
    put(9, marker);
    put(10, 0.75);
    put(11, marker);
    const int64_t sets = 1;
    vaq003(&sets);
    const int right = get(8) == 1.5 && get(9) == marker && get(10) == 0.75 && get(11) == marker;
    printf("tobrix %s loaded from %s: VAQ003 %s\n", TOBRIX_VERSION, path,
           right ? "filled the missing value" : "gave a WRONG result");
    dlclose(library);
    return right ? 0 : 1;
}
