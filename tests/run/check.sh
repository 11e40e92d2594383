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
# The JSON names the loaded library by its path, which lies in the build tree: shown as BUILD.
build=$(cd "$(dirname "$1")/.." && pwd)
run() { "$@" 2>"$err" | sed "s|$build/|BUILD/|g"; return "${PIPESTATUS[0]}"; }
run "$@" >"$out"
rc=$?
if [ $rc -ne 0 ]; then
    echo "exit code $rc, expected 0"
    cat "$err"
    exit 1
fi
if [ -s "$err" ]; then echo "unexpected output on stderr:"; cat "$err"; exit 1; fi
if [ $twice -eq 1 ]; then
    run "$@" >"$out.2"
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
