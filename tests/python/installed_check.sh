#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and runs a case with the installed tobrix package
# alone: its emulator beside the module, the library found in the installed library directory.
#   installed_check.sh BUILD_DIR PYTHON SITE_DIR CASE
set -euo pipefail
build=$1 python=$2 site=$3 case=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
package=$tmp/prefix/$site/tobrix
[ -f "$package/__init__.pyi" ] && [ -f "$package/py.typed" ] || { echo "no stubs in $package"; exit 1; }
env -u TOBRIX_LIBRARY PYTHONPATH="$tmp/prefix/$site" "$python" - "$case" "$tmp/prefix" <<'PY'
import os, sys
import tobrix
case, prefix = sys.argv[1], os.path.realpath(sys.argv[2])
assert os.path.realpath(tobrix.__file__).startswith(prefix), tobrix.__file__
result = tobrix.Case.from_file(case).run()
assert os.path.realpath(result.library).startswith(prefix), result.library
assert result.warnings and result.warnings[0].lines
print("installed package runs", case, "with", result.library)
PY
