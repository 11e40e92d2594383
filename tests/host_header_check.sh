#!/usr/bin/env bash
# A host that includes tobrix/host.h where it defines the host symbols compiles, as C and as C++,
# exactly when its definitions agree with the library's: a wrong type, a wrong signature or a
# block below its minimum size is a compile error. HOST_SOURCE is a host that agrees (the
# consumer); each case changes one of its definitions. As C++ it is compiled inside extern "C",
# as a C++ host defines the symbols: outside it a routine of another signature would only be an
# overload.
#   host_header_check.sh CC CXX HOST_SOURCE INCLUDE_DIR...
set -u
cc=$1 cxx=$2 host=$3
shift 3
includes=()
for d in "$@"; do includes+=("-I$d"); done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cp "$host" "$tmp/host.c"
printf 'extern "C" {\n#include "bad.c"\n}\n' >"$tmp/bad.cpp"
printf 'extern "C" {\n#include "host.c"\n}\n' >"$tmp/host.cpp"

# name | sed expression that makes the host disagree with the header
cases=(
    'store of reals|s/^int64_t KEL_PLEX\[/double KEL_PLEX[/'
    'message buffer of words|s/^char KEL_ERROUT/int64_t KEL_ERROUT/'
    'size cells too few|s/WUXA_PPSCLR\[TOBRIX_WUXA_PPSCLR_MIN\]/WUXA_PPSCLR[62]/'
    'offset table too short|s/KEL_IPOFF1\[TOBRIX_KEL_IPOFF1_MIN\]/KEL_IPOFF1[1459]/'
    'switches too few|s/KEL_DBGOUT\[TOBRIX_KEL_DBGOUT_MIN\]/KEL_DBGOUT[74]/'
    'gate returning int|s/^int64_t KEL_IRRCHK/int KEL_IRRCHK/'
    'gate taking a writable class|s/const int64_t\* cls/int64_t* cls/'
    'printer by value|s/^void KEL_ERRPRT(const int64_t\* nlines)/void KEL_ERRPRT(int64_t nlines)/'
    'sibling taking integer sections|s/const double\* charge/const int64_t* charge/'
)

fail=0
compile() { # LANGUAGE FILE
    if [ "$1" = c ]; then "$cc" -std=c11 -Wall -Werror "${includes[@]}" -c "$2" -o "$tmp/o.o"
    else "$cxx" -std=c++20 -Wall -Werror "${includes[@]}" -c "${2%.c}.cpp" -o "$tmp/o.o"; fi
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
