#!/usr/bin/env bash
# The library is a guest in the host's process: it exports the ten TOBRIX_ routines and nothing
# else, imports exactly the host symbols that tobrix/host.h declares (and a few C library
# functions), needs no C++ runtime and runs no code of its own when it is loaded. A sanitized
# build also imports the sanitizers' runtime, which registers the library with constructors.
#   symbol_hygiene.sh LIBRARY HOST_HEADER [--sanitized]
set -u
lib=$1 header=$2 sanitized=${3:-}
fail=0
routines='GM081 GM081E GM051E STORE2 GM05RK GM05SR GM18 GM18A GMSA81 VAQ003'
libc='(memcpy|memmove|memset|feholdexcept|fesetenv|fesetround|fegetenv)(@.*)?'

# Every name the header declares: "extern TYPE NAME[];" or "TYPE NAME(".
declared=$(grep -o -E '\b(KEL|WUXA|HOLVEN|QANDU)_[A-Z0-9]+(\[\]|\()' "$header" | tr -d '[]()' | sort -u)
[ "$(wc -l <<<"$declared")" -ge 14 ] || { echo "cannot read the host symbols of $header"; exit 1; }

defined=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
expected=$(tr ' ' '\n' <<<"$routines" | sed 's/^/TOBRIX_/' | sort)
if [ "$defined" != "$expected" ]; then
    echo "exports differ from the ten TOBRIX_ routines (< exported, > expected):"
    diff <(echo "$defined") <(echo "$expected")
    fail=1
fi

undefined=$(nm -D --undefined-only "$lib" | awk '{print $NF}' | sort)
host=$(grep -v -x -E "$libc" <<<"$undefined")
[ "$sanitized" = --sanitized ] && host=$(grep -v -E '^__(asan|ubsan|sanitizer)_' <<<"$host")
if [ "$host" != "$declared" ]; then
    echo "imports differ from the host symbols of $header (< imported, > declared):"
    diff <(echo "$host") <(echo "$declared")
    fail=1
fi

if readelf -d "$lib" | grep -E 'NEEDED' | grep -q -E 'libstdc\+\+|libgcc_s'; then
    echo "needs a C++ runtime:"; readelf -d "$lib" | grep NEEDED; fail=1
fi
if [ "$sanitized" != --sanitized ] &&
    readelf -S -W "$lib" | grep -q -E '\.(init_array|ctors|preinit_array|init)\b'; then
    echo "has load-time code:"; readelf -S -W "$lib" | grep -E '\.(init_array|ctors|init)'; fail=1
fi
readelf -d "$lib" | grep -q 'SONAME.*libtobrix\.so\.[0-9]' || { echo "no versioned SONAME"; fail=1; }

[ $fail -eq 0 ] && echo "libtobrix.so is a clean guest: $(wc -l <<<"$defined") routines, $(wc -l <<<"$declared") host symbols"
exit $fail
