#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, checks what landed there, builds the consumer
# against it through find_package and through pkg-config, runs both, and runs the installed
# tobrix-run on its built-in example.
#   install_check.sh BUILD_DIR CONSUMER_SOURCE_DIR
set -euo pipefail
build=$1 consumer=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

libdir=$(ls -d "$prefix"/lib*/ | head -1)
libdir=${libdir%/}
for f in "$libdir/libtobrix.so" "$libdir/libtobrix.so.0" "$prefix/include/tobrix/tobrix.h" \
         "$prefix/include/tobrix/host.h" \
         "$prefix/include/tobrix/tobrix.f90" "$libdir/cmake/tobrix/tobrixConfig.cmake" \
         "$libdir/cmake/tobrix/tobrixConfigVersion.cmake" "$libdir/pkgconfig/tobrix.pc" \
         "$prefix/bin/tobrix-run"; do
    [ -e "$f" ] || { echo "not installed: ${f#$prefix/}"; exit 1; }
done
[ "$(readlink "$libdir/libtobrix.so")" = libtobrix.so.0 ] || { echo "libtobrix.so does not link to the SONAME"; exit 1; }
ls "$libdir"/libtobrix.so.0.* >/dev/null

echo "--- find_package"
cmake -S "$consumer" -B "$tmp/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$tmp/cmake" >/dev/null
"$tmp/cmake/consumer"

echo "--- pkg-config"
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046
cc -std=c11 -Wall -Werror "$consumer/consumer.c" $(pkg-config --cflags --libs tobrix) \
   -Wl,-rpath,"$(pkg-config --variable=libdir tobrix)" -o "$tmp/pkgconfig-consumer"
"$tmp/pkgconfig-consumer"

echo "--- installed tobrix-run"
"$prefix/bin/tobrix-run" >/dev/null
echo "installed package works"
