#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, checks what landed there, builds the consumer
# against it through find_package and through pkg-config, runs both, and runs the installed
# tobrix-run on its built-in example.
#   install_check.sh BUILD_DIR CONSUMER_SOURCE_DIR
set -euo pipefail
build=$1 consumer=$2
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(ls -d "$prefix"/lib*/ | head -1)
bash "$here/../../packaging/check_root.sh" / "$prefix" "${libdir%/}" "$consumer"
