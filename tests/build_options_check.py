"""Every file of the build is compiled with -ffp-contract=off and without -ffast-math: results of
the library, the emulator, the tests, the benchmarks, the fuzz targets and the tools are compared
word for word.
    build_options_check.py COMPILE_COMMANDS_JSON [--no-werror]
With --no-werror, also checks that no warning is turned into an error (a packager's build)."""
import json
import sys

entries = json.load(open(sys.argv[1]))
no_werror = "--no-werror" in sys.argv[2:]
bad = []
for e in entries:
    command = e.get("command") or " ".join(e.get("arguments", []))
    flags = command.split()
    if "-ffp-contract=off" not in flags:
        bad.append(f"{e['file']}: no -ffp-contract=off")
    if any(f in ("-ffast-math", "-Ofast") or f.startswith("-ffp-contract=fast") for f in flags):
        bad.append(f"{e['file']}: fast floating-point math")
    if no_werror and "-Werror" in flags:
        bad.append(f"{e['file']}: -Werror")
if not entries:
    bad.append("no compile commands")
print("\n".join(bad) if bad else f"{len(entries)} compile commands: floating-point options kept")
sys.exit(1 if bad else 0)
