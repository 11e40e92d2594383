#!/usr/bin/env bash
# Builds the Debian packages of a build configured with the prefix /usr, checks them with lintian
# (no errors, no warnings but CPack's ldconfig calls) and their names and dependencies, unpacks
# them into a scratch root and checks that root as an integrator meets it
# (packaging/check_root.sh).
#   deb_check.sh BUILD_DIR CONSUMER_SOURCE_DIR
set -euo pipefail
build=$1 consumer=$2
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^#define TOBRIX_VERSION "\(.*\)"$/\1/p' "$build/include/tobrix/version.h")
major=${version%%.*}
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
fail() { echo "$*"; exit 1; }

rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; fail "cpack failed"; }
debs=("$build/libtobrix${major}_${version}_$arch.deb" "$build/libtobrix-dev_${version}_$arch.deb"
      "$build/tobrix-run_${version}_$arch.deb")
for d in "${debs[@]}"; do [ -f "$d" ] || fail "not built: $(basename "$d")"; done

echo "--- lintian"
status=0
lintian --fail-on error "${debs[@]}" >"$build/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$build/lintian.log" || true
[ $status -eq 0 ] || fail "lintian reports errors"
# CPack's maintainer scripts call ldconfig themselves, which lintian warns of; nothing else.
others=$(grep -E '^[EW]: ' "$build/lintian.log" | grep -v -E ': maintscript-calls-ldconfig ' || true)
[ -z "$others" ] || fail "lintian warns beyond CPack's ldconfig calls: $others"

echo "--- dependencies"
depends() { dpkg-deb -f "$1" Depends; }
grep -q -x "libtobrix${major} (= $version)" <<<"$(depends "${debs[1]}")" ||
    fail "libtobrix-dev does not depend on exactly libtobrix${major} $version: $(depends "${debs[1]}")"
grep -q "^libtobrix${major} (= $version), " <<<"$(depends "${debs[2]}")" ||
    fail "tobrix-run does not depend on libtobrix${major} $version: $(depends "${debs[2]}")"
depends "${debs[0]}" | grep -q -v tobrix || fail "libtobrix${major} depends on itself"
[ "$(dpkg-deb --ctrl-tarfile "${debs[0]}" | tar -xO ./shlibs)" = \
  "libtobrix $major libtobrix$major (>= $version)" ] || fail "libtobrix${major}: wrong shlibs"
for d in "${debs[@]}"; do echo "$(dpkg-deb -f "$d" Package): $(depends "$d")"; done

echo "--- unpacked into a scratch root"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for d in "${debs[@]}"; do dpkg -x "$d" "$root"; done
bash "$here/check_root.sh" "$root" /usr "/usr/lib/$multiarch" "$consumer"
echo "Debian packages work"
