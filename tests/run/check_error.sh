#!/usr/bin/env bash
# Runs tobrix-run on a case that must be refused and checks the exit code and the one line
# it prints on stderr, taken from a table of "name<TAB>exit code<TAB>line" entries.
#   check_error.sh TABLE NAME EXE ARGS...   (ARGS may contain @CASE@, replaced by NAME.json)
set -u
table=$1 name=$2
shift 2
entry=$(grep -P "^\Q$name\E\t" "$table")
[ -n "$entry" ] || { echo "no entry $name in $table"; exit 1; }
want_rc=$(cut -f2 <<<"$entry")
want=$(cut -f3- <<<"$entry")
args=()
for a in "$@"; do args+=("${a//@CASE@/$name.json}"); done
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"${args[@]}" >"$out" 2>"$err"
rc=$?
fail=0
[ "$rc" = "$want_rc" ] || { echo "exit code $rc, expected $want_rc"; fail=1; }
[ -s "$out" ] && { echo "unexpected output on stdout:"; cat "$out"; fail=1; }
got=$(cat "$err")
if [ "$got" != "$want" ]; then
    printf 'stderr:\n%s\nexpected:\n%s\n' "$got" "$want"
    fail=1
fi
exit $fail
