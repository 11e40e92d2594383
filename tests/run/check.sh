#!/usr/bin/env bash
# Runs tobrix-run and compares what it printed with a golden file.
#   check.sh GOLDEN EXE ARGS...          stdout against GOLDEN, exit code 0
#   check.sh --twice GOLDEN EXE ARGS...  the same, and a second run must print the same
# With TOBRIX_UPDATE_GOLDEN=1 the golden file is rewritten instead (review the diff).
set -u
twice=0
[ "$1" = --twice ] && { twice=1; shift; }
golden=$1
shift
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err" "$out.2"' EXIT
"$@" >"$out" 2>"$err"
rc=$?
if [ $rc -ne 0 ]; then
    echo "exit code $rc, expected 0"
    cat "$err"
    exit 1
fi
if [ -s "$err" ]; then echo "unexpected output on stderr:"; cat "$err"; exit 1; fi
if [ $twice -eq 1 ]; then
    "$@" >"$out.2" 2>/dev/null
    if ! cmp -s "$out" "$out.2"; then
        echo "a second run printed something else:"
        diff "$out" "$out.2"
        exit 1
    fi
fi
if [ "${TOBRIX_UPDATE_GOLDEN:-}" = 1 ]; then
    cp "$out" "$golden"
    echo "updated $golden"
    exit 0
fi
if ! diff -u "$golden" "$out"; then
    echo "output differs from $golden (TOBRIX_UPDATE_GOLDEN=1 rewrites it)"
    exit 1
fi
