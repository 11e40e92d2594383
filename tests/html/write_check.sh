#!/usr/bin/env bash
# tobrix-run --html: the page goes to its file whole, or to standard output with "-"; a file that
# cannot be written gets one line naming it and exit 2, and leaves nothing half written behind.
# usage: write_check.sh TOBRIX_RUN CASE
set -uo pipefail
run=$1 case=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A page, written over an older file, with nothing on standard output and no partial file left.
echo old >"$tmp/page.html"
out=$("$run" --html "$tmp/page.html" "$case") || fail "--html FILE exited $?"
[ -z "$out" ] || fail "--html FILE printed: $out"
head -c 15 "$tmp/page.html" | grep -qx '<!DOCTYPE html>' || fail "the page does not start as HTML"
[ "$(tail -c 15 "$tmp/page.html")" = '</body></html>' ] || fail "the page is not complete"
[ "$(ls "$tmp")" = page.html ] || fail "files left beside the page: $(ls "$tmp")"

# "-": the same page on standard output; --json still prints the JSON document.
"$run" --html - "$case" | cmp -s - "$tmp/page.html" || fail "--html - differs from the file"
json=$("$run" --json --html "$tmp/both.html" "$case")
case $json in "{"*'"format": 1,'*) ;; *) fail "--json --html printed no JSON" ;; esac
cmp -s "$tmp/both.html" "$tmp/page.html" || fail "--json --html wrote another page"

# The page and the JSON document never share standard output.
err=$("$run" --json --html - "$case" 2>&1 >/dev/null)
[ $? -eq 2 ] && [ "$err" = "tobrix-run: --html -: standard output already carries the JSON document; give the page a file" ] ||
    fail "--json --html - said: $err"

# Places that cannot take the page: one line each, exit 2, and nothing changed.
mkdir "$tmp/dir"
for target in "$tmp/missing/page.html" "$tmp/page.html/x.html" "$tmp/dir"; do
    err=$("$run" --html "$target" "$case" 2>&1 >/dev/null)
    code=$?
    [ "$code" -eq 2 ] || fail "--html $target exited $code"
    [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "--html $target said: $err"
    case $err in "tobrix-run: --html $target: cannot write: "*) ;; *) fail "--html $target said: $err" ;; esac
done
[ -d "$tmp/dir" ] && [ -z "$(ls "$tmp/dir")" ] || fail "the directory was changed"
[ "$(ls "$tmp")" = "$(printf 'both.html\ndir\npage.html')" ] || fail "files left: $(ls "$tmp")"

# A case that is refused writes no page.
echo '{' >"$tmp/bad.json"
"$run" --html "$tmp/bad_page.html" "$tmp/bad.json" 2>/dev/null
[ $? -eq 2 ] || fail "a refused case did not exit 2"
[ ! -e "$tmp/bad_page.html" ] || fail "a refused case wrote a page"

[ $failed -eq 0 ] && echo "html_write: all checks passed"
exit $failed
