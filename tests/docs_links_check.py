"""Every relative link of the README and the documents leads to a file of the repository, and every
#anchor to a heading of the file it names (GitHub's rule: lower case, punctuation dropped, blanks
to hyphens).
    docs_links_check.py ROOT"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
link = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")


def anchors(path):
    names = set()
    for line in path.read_text(encoding="utf-8").splitlines():
        m = re.match(r"#+ (.*)", line)
        if m:
            slug = re.sub(r"[^\w\- ]", "", m.group(1).strip().lower()).replace(" ", "-")
            names.add(slug)
    return names


failures = []
documents = [root / "README.md", root / "CHANGELOG.md", *sorted((root / "docs").glob("*.md"))]
for doc in documents:
    in_code = False
    for number, line in enumerate(doc.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("```"):
            in_code = not in_code
        if in_code or line.startswith("    "):
            continue
        for target in link.findall(line):
            if re.match(r"[a-z]+:", target):
                continue  # an absolute URL
            file_part, _, anchor = target.partition("#")
            path = (doc.parent / file_part).resolve() if file_part else doc
            where = f"{doc.relative_to(root)}:{number}: {target}"
            if not path.exists():
                failures.append(f"{where}: no such file")
            elif anchor and path.suffix == ".md" and anchor not in anchors(path):
                failures.append(f"{where}: no such heading")
for f in failures:
    print(f)
print(f"{len(documents)} documents, {'broken links' if failures else 'every link resolves'}")
sys.exit(1 if failures else 0)
