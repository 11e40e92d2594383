#!/usr/bin/env bash
# The dlopen example host: linked with its symbols exported it loads the library and runs a
# routine; linked without, it stops with exit status 3 and says to link with -rdynamic.
#   dlopen_check.sh EXPORTING_HOST UNEXPORTED_HOST LIBRARY
set -u
exporting=$1 unexported=$2 lib=$3
fail=0
"$exporting" "$lib" || { echo "the exporting host failed"; fail=1; }
out=$("$unexported" "$lib" 2>&1)
status=$?
echo "$out"
[ $status -eq 3 ] || { echo "the host without exports exited with $status, not 3"; fail=1; }
grep -q -- 'link it with -rdynamic' <<<"$out" || { echo "no word of -rdynamic"; fail=1; }
out=$("$exporting" ./libnone.so 2>&1)
status=$?
[ $status -eq 3 ] && grep -q 'cannot load ./libnone.so' <<<"$out" ||
    { echo "a missing library: exit $status, $out"; fail=1; }
exit $fail
