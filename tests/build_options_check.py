"""Every file of the build is compiled with -ffp-contract=off and without fast floating-point
math: results of the library, the emulator, the tests, the benchmarks, the fuzz targets and the
tools are compared word for word. Warnings are errors exactly when the build asks for it (the dev
presets), never otherwise (a packager's build).
    build_options_check.py COMPILE_COMMANDS_JSON --werror yes|no"""
import json
import sys

entries = json.load(open(sys.argv[1]))
werror = sys.argv[sys.argv.index("--werror") + 1] == "yes"
bad = []
for e in entries:
    command = e.get("command") or " ".join(e.get("arguments", []))
    flags = command.split()
    if "-ffp-contract=off" not in flags:
        bad.append(f"{e['file']}: no -ffp-contract=off")
    if any(f in ("-ffast-math", "-Ofast") or f.startswith("-ffp-contract=fast") for f in flags):
        bad.append(f"{e['file']}: fast floating-point math")
    if ("-Werror" in flags) != werror:
        bad.append(f"{e['file']}: {'no ' if werror else ''}-Werror")
if not entries:
    bad.append("no compile commands")
print("\n".join(bad) if bad else
      f"{len(entries)} compile commands: -ffp-contract=off, {'' if werror else 'no '}-Werror")
sys.exit(1 if bad else 0)
