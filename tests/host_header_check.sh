#!/usr/bin/env bash
# A host that includes tobrix/host.h where it defines the host symbols compiles, as C and as C++,
# exactly when its definitions agree with the library's: a wrong type, a wrong signature or a
# block below its minimum size is a compile error.
#   host_header_check.sh CC CXX INCLUDE_DIR...
set -u
cc=$1 cxx=$2
shift 2
includes=()
for d in "$@"; do includes+=("-I$d"); done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cat >"$tmp/host.c" <<'HOST'
#include <tobrix/host.h>
#ifdef __cplusplus
extern "C" {
#endif
int64_t KEL_PLEX[256];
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
int64_t KEL_IRRCHK(const int64_t ident[2], const int64_t* cls, const int64_t* num,
                   const int64_t* glob10, const int64_t* glob7, const int64_t* c0,
                   const int64_t* c1, const int64_t* c2) {
    return ident && cls && num && glob10 && glob7 && c0 && c1 && c2;
}
void KEL_ERRPRT(const int64_t* nlines) { (void)nlines; }
void QANDU_GM05BB(const int64_t* mode, const int64_t* n, const double* charge,
                  const double* three, const double* one) {
    (void)mode, (void)n, (void)charge, (void)three, (void)one;
}
#ifdef __cplusplus
}
#endif
TOBRIX_HOST_CHECK_SIZES();
HOST

# name | sed expression that makes the host disagree with the header
cases=(
    'store of reals|s/^int64_t KEL_PLEX\[256\]/double KEL_PLEX[256]/'
    'message buffer of words|s/^char KEL_ERROUT/int64_t KEL_ERROUT/'
    'size cells too few|s/WUXA_PPSCLR\[TOBRIX_WUXA_PPSCLR_MIN\]/WUXA_PPSCLR[62]/'
    'offset table too short|s/KEL_IPOFF1\[TOBRIX_KEL_IPOFF1_MIN\]/KEL_IPOFF1[1459]/'
    'switches too few|s/KEL_DBGOUT\[TOBRIX_KEL_DBGOUT_MIN\]/KEL_DBGOUT[74]/'
    'gate returning int|s/^int64_t KEL_IRRCHK/int KEL_IRRCHK/'
    'gate taking a writable class|s/const int64_t\* cls/int64_t* cls/'
    'printer by value|s/KEL_ERRPRT(const int64_t\* nlines)/KEL_ERRPRT(int64_t nlines)/'
    'sibling taking integer sections|s/const double\* charge/const int64_t* charge/'
)

fail=0
compile() { # LANGUAGE FILE
    if [ "$1" = c ]; then "$cc" -std=c11 -Wall -Werror "${includes[@]}" -c "$2" -o "$tmp/o.o"
    else "$cxx" -std=c++20 -Wall -Werror "${includes[@]}" -x c++ -c "$2" -o "$tmp/o.o"; fi
}
for lang in c c++; do
    compile $lang "$tmp/host.c" 2>"$tmp/err" ||
        { echo "a host that agrees does not compile as $lang:"; cat "$tmp/err"; fail=1; }
    for entry in "${cases[@]}"; do
        name=${entry%%|*} expr=${entry#*|}
        sed "$expr" "$tmp/host.c" >"$tmp/bad.c"
        if cmp -s "$tmp/host.c" "$tmp/bad.c"; then echo "case '$name' changed nothing"; fail=1; continue; fi
        if compile $lang "$tmp/bad.c" 2>/dev/null; then
            echo "a host with a $name compiles as $lang"; fail=1
        fi
    done
done
[ $fail -eq 0 ] && echo "host definitions checked: ${#cases[@]} disagreements refused, as C and as C++"
exit $fail
