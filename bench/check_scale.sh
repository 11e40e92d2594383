#!/usr/bin/env bash
# Times `tobrix-run check` on a database of many small cases against a shell loop that runs
# tobrix-run once per case, as a script would without the check mode. Run by hand after
# `scripts/dev run` (or any build of the default preset); it times nothing in the test suite.
#   bench/check_scale.sh [CASES] [TOBRIX_RUN]     default: 10000 cases, build/default/bin/tobrix-run
# Uses hyperfine when it is installed (medians of 3 runs), else bash's time (one run each).
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-10000}
built=$(realpath -m "${2:-build/default/bin/tobrix-run}")
[ -x "$built" ] || { echo "no tobrix-run at $built: build first (scripts/dev run)" >&2; exit 2; }
cores=$(nproc)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# A copy of the program and its library, so that a rebuild meanwhile changes nothing measured.
mkdir -p "$dir/bin" "$dir/lib"
cp "$built" "$dir/bin/"
cp -P "$(dirname "$built")"/../lib/libtobrix.so* "$dir/lib/"
run=$dir/bin/$(basename "$built")

# Small cases of three to five components: GM081 on pairs that are mostly symmetric, so that
# about one case in four draws a warning, and VAQ003 on its per-component defaults.
/usr/bin/python3 - "$dir" "$count" <<'PY'
import json, os, random, sys
out, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(1)
for k in range(count):
    comps = [{"id": "H2O", "charge": 0}, {"id": "NA+", "charge": 1}, {"id": "CL-", "charge": -1}]
    if k % 2: comps.append({"id": "MEOH", "charge": 0})
    if k % 3 == 0: comps.append({"id": "K+", "charge": 1})
    v = round(rng.uniform(0.1, 0.4), 3)
    w = v if rng.random() < 0.75 else round(v + 0.05, 3)
    case = {"title": "scale case %d" % k, "components": comps,
            "blocks": {"GMELCN": [{"pair": ["H2O", ["NA+", "CL-"]], "value": v},
                                  {"pair": [["NA+", "CL-"], "H2O"], "value": w}]},
            "routines": ["GM081", "VAQ003"]}
    sub = os.path.join(out, "db", "%03d" % (k // 100))
    os.makedirs(sub, exist_ok=True)
    with open(os.path.join(sub, "case%05d.json" % k), "w") as f:
        json.dump(case, f)
PY
find "$dir/db" -name '*.json' | sort >"$dir/list"
cat >"$dir/loop.sh" <<LOOP
while read -r f; do "$run" "\$f" >/dev/null || true; done <"$dir/list"
LOOP
echo "$count cases in $dir/db, $cores cores"

if command -v hyperfine >/dev/null; then
    hyperfine --runs 3 --warmup 1 -i \
        -n "check -j 1" "$run check -j 1 $dir/db >/dev/null" \
        -n "check -j $cores" "$run check -j $cores $dir/db >/dev/null" \
        -n "check -j $cores --format json" "$run check -j $cores --format json $dir/db >/dev/null" \
        -n "tobrix-run loop" "bash $dir/loop.sh"
else
    for label in "check -j 1" "check -j $cores" "check -j $cores --format json"; do
        echo "== $label"
        # shellcheck disable=SC2086
        time ("$run" check ${label#check } "$dir/db" >/dev/null || true)
    done
    echo "== tobrix-run loop"
    time bash "$dir/loop.sh"
fi
