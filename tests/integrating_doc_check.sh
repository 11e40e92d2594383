#!/usr/bin/env bash
# The host symbol table of docs/integrating.md lists exactly the symbols of tobrix/host.h, each
# block with the header's minimum size.
#   integrating_doc_check.sh HOST_HEADER DOC
set -u
header=$1 doc=$2
fail=0
declared=$(grep -o -E '\b(KEL|WUXA|HOLVEN|QANDU)_[A-Z0-9]+(\[\]|\()' "$header" | tr -d '[]()' | sort -u)
# Rows of the table: | `NAME` | type | minimum | use |
rows=$(grep -E '^\| `(KEL|WUXA|HOLVEN|QANDU)_[A-Z0-9]+` \|' "$doc")
listed=$(sed -E 's/^\| `([A-Z0-9_]+)`.*/\1/' <<<"$rows" | sort)
if [ "$listed" != "$declared" ]; then
    echo "the table differs from the header (< table, > header):"
    diff <(echo "$listed") <(echo "$declared")
    fail=1
fi
while read -r name value; do
    row=$(grep -E "^\| \`${name}\` \|" <<<"$rows")
    minimum=$(awk -F'|' '{gsub(/ /, "", $4); print $4}' <<<"$row")
    [ "$minimum" = "$value" ] || { echo "$name: the table says '$minimum', the header $value"; fail=1; }
done < <(sed -n -E 's/^#define TOBRIX_([A-Z0-9_]+)_MIN ([0-9]+).*/\1 \2/p' "$header")
[ $fail -eq 0 ] && echo "docs list the $(wc -l <<<"$declared") host symbols of the header, with their sizes"
exit $fail
