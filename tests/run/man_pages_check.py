"""The manual pages: each passes mandoc's lint without a warning, and tobrix-case(5) lists, under
each routine, exactly the blocks the catalogue says that routine reads, with their slots (read
from tobrix-run schema, which is generated from the catalogue).
    man_pages_check.py TOBRIX_RUN MAN_DIR
Exits 77 (skipped) without mandoc."""
import json
import pathlib
import re
import shutil
import subprocess
import sys

tobrix_run, man_dir = sys.argv[1], pathlib.Path(sys.argv[2])
failures = []
mandoc = shutil.which("mandoc")
if not mandoc:
    print("mandoc is not installed (Debian: mandoc): skipped")
    sys.exit(77)
pages = sorted(man_dir.glob("*.[1-9]"))
for page in pages:
    lint = subprocess.run([mandoc, "-T", "lint", "-W", "warning", str(page)],
                          capture_output=True, text=True)
    if lint.returncode != 0:
        failures.append(f"{page.name}: mandoc -T lint:\n{lint.stdout}{lint.stderr}")

schema = json.loads(subprocess.run([tobrix_run, "schema"], check=True, capture_output=True,
                                   text=True).stdout)
catalogue = set()  # (routine, block, slot)
for name, form in schema["properties"]["blocks"]["properties"].items():
    m = re.search(r"slot (\d+); read by ([^;]+);", form.get("description", ""))
    if name.isdigit() or not m or not re.fullmatch(r"[A-Z0-9_]+", name):
        continue  # slot forms and field views
    for routine in m.group(2).split(", "):
        catalogue.add((routine, name, int(m.group(1))))

listed = set()
routines = []
for line in (man_dir / "tobrix-case.5").read_text(encoding="utf-8").splitlines():
    head = re.match(r"\.It Sy (.*)", line)
    if head:
        words = head.group(1).split(" No ")[0]
        routines = [w for w in re.split(r"[ ,]+", words) if w]
        continue
    item = re.match(r"\.It Cm ([A-Z0-9_]+) Pq (\d+)$", line)
    if item:
        for routine in routines:
            listed.add((routine, item.group(1), int(item.group(2))))
for routine, block, slot in sorted(catalogue - listed):
    failures.append(f"tobrix-case.5 does not list {block} (slot {slot}) under {routine}")
for routine, block, slot in sorted(listed - catalogue):
    failures.append(f"tobrix-case.5 lists {block} (slot {slot}) under {routine}; the catalogue "
                    "does not")
for f in failures:
    print(f)
print(f"{len(pages)} manual pages; tobrix-case(5) lists {len(listed)} blocks of routines, "
      f"the catalogue {len(catalogue)}")
sys.exit(1 if failures else 0)
