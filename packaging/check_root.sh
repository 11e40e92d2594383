#!/usr/bin/env bash
# Checks an installed tobrix as a host integrator meets it: the files and SONAME links, a clean
# tobrix.pc, the consumer built through find_package and through pkg-config and run, and the
# installed tobrix-run on its built-in example (finding its library from where it lies).
#   check_root.sh ROOT PREFIX LIBDIR CONSUMER_SOURCE_DIR
# ROOT is / for a plain install, or a staging root (DESTDIR, unpacked packages) under which
# PREFIX and LIBDIR lie as they will on the target system.
set -euo pipefail
root=${1%/} prefix=$2 libdir=$3 consumer=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
staged_prefix=$root$prefix staged_libdir=$root$libdir
fail() { echo "$*"; exit 1; }

for f in "$staged_libdir/libtobrix.so" "$staged_libdir/libtobrix.so.0" \
         "$staged_prefix/include/tobrix/tobrix.h" "$staged_prefix/include/tobrix/host.h" \
         "$staged_prefix/include/tobrix/version.h" "$staged_prefix/include/tobrix/tobrix.f90" \
         "$staged_prefix/include/tobrix/tobrix_host.f90" \
         "$staged_libdir/cmake/tobrix/tobrixConfig.cmake" \
         "$staged_libdir/cmake/tobrix/tobrixConfigVersion.cmake" \
         "$staged_libdir/pkgconfig/tobrix.pc" "$staged_prefix/bin/tobrix-run"; do
    [ -e "$f" ] || fail "not installed: ${f#"$root"}"
done
[ "$(readlink "$staged_libdir/libtobrix.so")" = libtobrix.so.0 ] || fail "libtobrix.so does not link to the SONAME"
ls "$staged_libdir"/libtobrix.so.0.* >/dev/null

# One version everywhere: the header, the file name and SONAME, tobrix.pc.
version=$(sed -n 's/^#define TOBRIX_VERSION "\(.*\)"$/\1/p' "$staged_prefix/include/tobrix/version.h")
[ -e "$staged_libdir/libtobrix.so.$version" ] || fail "no libtobrix.so.$version for TOBRIX_VERSION $version"
readelf -d "$staged_libdir/libtobrix.so.$version" | grep -q "SONAME.*\[libtobrix\.so\.${version%%.*}\]" ||
    fail "the SONAME is not libtobrix.so.${version%%.*}"

# tobrix.pc names the final places, plainly.
pc=$staged_libdir/pkgconfig/tobrix.pc
export PKG_CONFIG_LIBDIR=$staged_libdir/pkgconfig PKG_CONFIG_PATH=
[ "$(pkg-config --variable=prefix tobrix)" = "$prefix" ] || fail "tobrix.pc: prefix is not $prefix"
[ "$(pkg-config --variable=libdir tobrix)" = "$libdir" ] || fail "tobrix.pc: libdir is not $libdir"
[ "$(pkg-config --variable=includedir tobrix)" = "$prefix/include" ] ||
    fail "tobrix.pc: includedir is not $prefix/include"
if grep -E '(/\.\./|/\./|//|\.\.$)' "$pc"; then fail "tobrix.pc has unclean paths"; fi
[ "$(pkg-config --modversion tobrix)" = "$version" ] || fail "tobrix.pc: version is not $version"

echo "--- find_package"
cmake -S "$consumer" -B "$tmp/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$staged_prefix" >/dev/null
cmake --build "$tmp/cmake" >/dev/null
LD_LIBRARY_PATH=$staged_libdir "$tmp/cmake/consumer"

echo "--- pkg-config"
[ "$root" = "" ] || export PKG_CONFIG_SYSROOT_DIR=$root
# shellcheck disable=SC2046
cc -std=c11 -Wall -Werror "$consumer/consumer.c" $(pkg-config --cflags --libs tobrix) \
   -o "$tmp/pkgconfig-consumer"
if [ "$root" = "" ]; then
    # An installed prefix: the consumer runs as built, without LD_LIBRARY_PATH.
    env -u LD_LIBRARY_PATH "$tmp/pkgconfig-consumer"
else
    LD_LIBRARY_PATH=$staged_libdir "$tmp/pkgconfig-consumer"
fi

echo "--- installed tobrix-run"
readelf -d "$staged_prefix/bin/tobrix-run" | grep -q 'RUNPATH.*\$ORIGIN' ||
    fail "tobrix-run has no RUNPATH relative to itself"
env -u LD_LIBRARY_PATH "$staged_prefix/bin/tobrix-run" >/dev/null
if "$staged_prefix/bin/tobrix-run" --help | grep -q -- --version; then
    "$staged_prefix/bin/tobrix-run" --version | grep -q -F "$version" ||
        fail "tobrix-run --version does not say $version"
fi
# Its documents: the manual pages, the case schema (the one it prints) and the format reference.
if "$staged_prefix/bin/tobrix-run" --help | grep -q 'tobrix-run schema'; then
    for f in share/man/man1/tobrix-run.1.gz share/man/man1/tobrix-run-check.1.gz \
             share/man/man5/tobrix-case.5.gz share/tobrix/case.schema.json \
             share/doc/tobrix-run/case-format.md; do
        [ -e "$staged_prefix/$f" ] || fail "not installed: $prefix/$f"
    done
    cmp -s <("$staged_prefix/bin/tobrix-run" schema) "$staged_prefix/share/tobrix/case.schema.json" ||
        fail "the installed case schema is not the one tobrix-run schema prints"
fi
echo "installed tobrix works"
