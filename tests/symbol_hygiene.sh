#!/usr/bin/env bash
# The library is a guest in the host's process: it exports the TOBRIX_ routines and nothing else,
# imports only the host's and siblings' symbols and a few C library functions, needs no C++
# runtime and runs no code of its own when it is loaded.
set -u
lib=$1
fail=0
routines='GM081|GM081E|GM051E|STORE2|GM05RK|GM05SR|GM18|GM18A|GMSA81|VAQ003'
host='KEL_(PLEX|IPOFF1|IPOFF4|NCOMP|GLOBAL|RGLOB|ERROUT|ERRTWO|DBGOUT|IRRCHK|ERRPRT)|WUXA_PPSCLR|HOLVEN_(MSDIEL|FRENE)|QANDU_GM05BB'
libc='(memcpy|memmove|memset|feholdexcept|fesetenv|fesetround|fegetenv)(@.*)?'

defined=$(nm -D --defined-only "$lib" | awk '{print $3}')
extra=$(grep -v -x -E "TOBRIX_($routines)" <<<"$defined")
if [ -n "$extra" ]; then echo "exported beyond the TOBRIX_ routines:"; echo "$extra"; fail=1; fi
for r in STORE2 GM081 GM081E GM051E; do
    grep -q -x "TOBRIX_$r" <<<"$defined" || { echo "TOBRIX_$r is not exported"; fail=1; }
done

undefined=$(nm -D --undefined-only "$lib" | awk '{print $NF}')
foreign=$(grep -v -x -E "($host)|$libc" <<<"$undefined")
if [ -n "$foreign" ]; then echo "imports beyond the host and a few C functions:"; echo "$foreign"; fail=1; fi

if readelf -d "$lib" | grep -E 'NEEDED' | grep -q -E 'libstdc\+\+|libgcc_s'; then
    echo "needs a C++ runtime:"; readelf -d "$lib" | grep NEEDED; fail=1
fi
if readelf -S -W "$lib" | grep -q -E '\.(init_array|ctors|preinit_array|init)\b'; then
    echo "has load-time code:"; readelf -S -W "$lib" | grep -E '\.(init_array|ctors|init)'; fail=1
fi
readelf -d "$lib" | grep -q 'SONAME.*libtobrix\.so\.[0-9]' || { echo "no versioned SONAME"; fail=1; }

[ $fail -eq 0 ] && echo "libtobrix.so is a clean guest"
exit $fail
