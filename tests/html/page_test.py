"""tobrix-run's HTML page, loaded in headless Chromium and checked against the JSON document of the
same run: every pair's cells sit at their components' row and column with the kept value and the
provenance the JSON gives, every warning is listed with its lines and links to its pair's cell,
nothing refers to anything outside the page, and a screenshot shows the provenance colours.

usage: page_test.py TOBRIX_RUN OUT_DIR [--gate POLICY] CASE...   (CASE "builtin": no case file)
       page_test.py TOBRIX_RUN OUT_DIR --check PATH...
The pages and screenshots stay in OUT_DIR to look at. With --check, `tobrix-run check --html`
writes the pages of PATH's cases and their index: each page must be the page that
`tobrix-run --html` writes for its case, and the index must link to each one.
"""

import html.parser
import json
import math
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

failures = []


def fail(where, what):
    failures.append(f"{where}: {what}")


class Node:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent = tag, dict(attrs), parent
        self.children, self.text = [], []

    def classes(self):
        return self.attrs.get("class", "").split()

    def walk(self):
        yield self
        for c in self.children:
            yield from c.walk()

    def all_text(self):
        return "".join(
            t if isinstance(t, str) else t.all_text() for t in self.text
        )

    def own_label(self):
        """The text of a header cell without its kind line."""
        return "".join(
            t for t in self.text if isinstance(t, str)
        ).strip()


VOID = {"meta", "link", "br", "img", "input", "hr", "col", "area", "base", "source", "wbr"}


class Tree(html.parser.HTMLParser):
    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.root = Node("#root", [], None)
        self.at = self.root
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        node = Node(tag, attrs, self.at)
        self.at.children.append(node)
        self.at.text.append(node)
        if tag not in VOID:
            self.at = node

    def handle_endtag(self, tag):
        node = self.at
        while node is not self.root and node.tag != tag:
            node = node.parent
        if node is not self.root:
            self.at = node.parent

    def handle_data(self, data):
        self.at.text.append(data)


def value_of(j):
    """A JSON value as the page writes it, for comparing numbers as numbers."""
    if j is None:
        return "missing"
    if isinstance(j, str):
        return j
    return float(j)


def page_value(text):
    return text if text in ("missing", "nan", "inf", "-inf") else float(text)


def same(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return a == b and math.copysign(1, a) == math.copysign(1, b)
    return a == b


def label(side):
    return side[0] if len(side) == 1 else "(" + " ".join(side) + ")"


def expected_place(sides, direction):
    """Row and column labels of a pair's cell: components against components, molecules against
    electrolytes, or the other ions of two electrolytes that share one."""
    a, b = sides
    if len(a) == 1 and len(b) == 1:
        row, col = label(a), label(b)
    elif len(a) != len(b):
        return (label(a), label(b)) if len(a) == 1 else (label(b), label(a))
    elif a[1] == b[1]:
        row, col = a[0], b[0]
    else:
        row, col = a[1], b[1]
    return (row, col) if direction == 0 else (col, row)


def cell_place(td):
    """The labels of the row and column headers of a matrix cell."""
    tr = td.parent
    cells = [c for c in tr.children if c.tag in ("td", "th")]
    column = cells.index(td)
    table = tr
    while table.tag != "table":
        table = table.parent
    head = next(n for n in table.walk() if n.tag == "thead")
    head_row = [c for c in next(n for n in head.walk() if n.tag == "tr").children if c.tag == "th"]
    return cells[0].own_label(), head_row[column].own_label(), "matrix" in table.classes()


def check_dom(name, dom, doc):
    tree = Tree(dom).root
    nodes = list(tree.walk())
    by_id = {}
    for n in nodes:
        if "id" in n.attrs:
            if n.attrs["id"] in by_id:
                fail(name, f"id {n.attrs['id']} twice")
            by_id[n.attrs["id"]] = n

    # Nothing outside the page: links only to its own fragments, nothing loaded.
    for n in nodes:
        if n.tag in ("link", "img", "iframe", "object", "embed", "base", "source", "video", "audio"):
            fail(name, f"<{n.tag}> loads something")
        if n.tag == "script" and "src" in n.attrs:
            fail(name, "a script is loaded from " + n.attrs["src"])
        for key, value in n.attrs.items():
            value = value or ""
            if key in ("href", "src", "action", "formaction", "poster", "srcset", "data", "background"):
                if not value.startswith("#"):
                    fail(name, f"<{n.tag} {key}={value!r}> refers outside the page")
            if "://" in value or "url(" in value:
                fail(name, f"<{n.tag} {key}={value!r}> names a URL")
    for n in nodes:
        if n.tag == "style" and re.search(r"url\(|@import|://", n.all_text()):
            fail(name, "the style sheet refers to something outside the page")

    # The pair cells: the kept value and provenance of each pair, at its row and column.
    cells = {}
    for n in nodes:
        if n.tag == "td" and "data-pair" in n.attrs:
            section = n.parent
            while "routine" not in section.classes():
                section = section.parent
            key = (int(section.attrs["id"][1:]), int(n.attrs["data-pair"]), int(n.attrs["data-dir"]))
            if key in cells:
                fail(name, f"cell {key} twice")
            cells[key] = n
    expected_cells = 0
    for ri, routine in enumerate(doc["routines"]):
        for k, pair in enumerate(routine["pairs"]):
            where = f"{name} {routine['routine']} pair {k} ({pair['block']} {pair['sides']})"
            one_cell = len(pair["sides"][0]) != len(pair["sides"][1])
            for direction in (0,) if one_cell else (0, 1):
                expected_cells += 1
                td = cells.get((ri, k, direction))
                if td is None:
                    fail(where, f"no cell for direction {direction}")
                    continue
                want = value_of(pair["kept"] if direction == 0 else pair["final"][1])
                shown = page_value(td.own_label())
                if not same(shown, want):
                    fail(where, f"direction {direction} shows {shown!r}, the JSON {want!r}")
                if "p-" + pair["provenance"] not in td.classes():
                    fail(where, f"classes {td.classes()}, provenance {pair['provenance']}")
                if "field" in pair:
                    # The whole record of each direction, the pair's field among them.
                    lines = td.attrs.get("title", "").split("\n")[1:]
                    fields = [re.findall(r"NRTL\((\d)\) (\S+)", line) for line in lines]
                    if ([[int(f) for f, _ in x] for x in fields] != [list(range(1, 9))] * 2
                            or [same(page_value(x[pair["field"] - 1][1]), value_of(v))
                                for x, v in zip(fields, pair["final"])] != [True, True]):
                        fail(where, f"records in the detail: {lines!r}")
                # The typed direction's mark, and the conflict's on both cells.
                typed = pair.get("typed") or [None, None]
                want_mark = ("conflict" if pair.get("typing") == "both_differ"
                             else "typed" if typed[direction] else None)
                if td.attrs.get("data-typed") != want_mark:
                    fail(where, f"direction {direction} marked {td.attrs.get('data-typed')!r}, "
                                f"typed {typed[direction]!r} ({pair.get('typing')})")
                title = td.attrs.get("title", "").split("\n")[0]
                for d in (0, 1):
                    t = typed[d]
                    if t is None and title.count("not given") < [typed[0], typed[1]].count(None):
                        fail(where, f"an untyped direction not shown as such: {title!r}")
                    if t is not None and t.get("line") and f"line {t['line']}:" not in title:
                        fail(where, f"the typed value's line {t['line']} not in {title!r}")
                row, col, matrix = cell_place(td)
                if matrix and (row, col) != expected_place(pair["sides"], direction):
                    fail(where, f"direction {direction} at row {row!r} column {col!r}")
    if len(cells) != expected_cells:
        fail(name, f"{len(cells)} pair cells, {expected_cells} expected")

    # The case's description, as the summary's second line.
    terms = [n.own_label() for n in nodes if n.tag == "dt"]
    details = [n.all_text() for n in nodes if n.tag == "dd"]
    if doc.get("description"):
        if "Description" not in terms or details[terms.index("Description")] != doc["description"]:
            fail(name, f"the description {doc['description']!r} is not shown")
    elif "Description" in terms:
        fail(name, "a description is shown for a case without one")

    # Folded: exactly the matrices in which no word changed.
    for ri, routine in enumerate(doc["routines"]):
        words = {(c["element"]["slot"], c["element"]["element"]) for c in routine["changes"]
                 if c.get("element")}
        section = by_id.get(f"r{ri}")
        for fig in (n for n in (section.walk() if section else []) if n.tag == "figure"
                    and "grid" in n.classes() and n.parent.tag != "section"):
            folded = fig.parent.tag == "details" and "folded" in fig.parent.classes()
            pairs = {int(td.attrs["data-pair"]) for td in fig.walk() if "data-pair" in td.attrs}
            touched = any((routine["pairs"][k]["slot"], e) in words for k in pairs
                          for e in (routine["pairs"][k]["element"],
                                    routine["pairs"][k]["other_element"]))
            touched |= any(re.fullmatch(r"r\d+-c\d+", td.attrs.get("id", ""))
                           for td in fig.walk() if td.tag == "td")
            caption = next((c.all_text() for c in fig.walk() if c.tag == "figcaption"), "")
            if folded == touched and pairs:
                fail(name, f"{caption}: folded {folded}, a word changed {touched}")

    # Pair blocks: one row of matrices a data set.
    for n in nodes:
        if n.tag == "div" and "grids" in n.classes():
            sets = {m[1] for c in n.walk() if c.tag == "figcaption"
                    for m in [re.search(r"data set (\d+)", c.all_text())] if m}
            if len(sets) > 1:
                fail(name, f"one row of matrices holds data sets {sorted(sets)}")

    # Per-component values: one table a block, a data set a row, a component a column.
    for n in nodes:
        m = re.fullmatch(r"r(\d+)-c(\d+)", n.attrs.get("id", ""))
        if not m or n.tag != "td":
            continue
        change = doc["routines"][int(m[1])]["changes"][int(m[2])]
        element = change.get("element") or {}
        if len(element.get("sides", [])) != 1:
            continue
        row, col, _ = cell_place(n)
        s = element.get("data_set")
        want = (f"data set {s}" if s else "all", label(element["sides"][0]))
        if (row, col) != want:
            fail(f"{name} change {m[0]}", f"at row {row!r} column {col!r}, expected {want}")
        if not same(page_value(n.own_label()), value_of(change["after"])):
            fail(f"{name} change {m[0]}", f"shows {n.own_label()!r}, the JSON {change['after']!r}")

    # Warnings: listed in order with their lines, each linked to its pair's first cell and back.
    for ri, routine in enumerate(doc["routines"]):
        items = [n for n in nodes if n.tag == "li" and "warning" in n.classes()
                 and n.attrs["id"].startswith(f"r{ri}-")]
        if len(items) != len(routine["warnings"]):
            fail(name, f"{routine['routine']}: {len(items)} warnings listed, {len(routine['warnings'])} in the JSON")
            continue
        for k, (li, w) in enumerate(zip(items, routine["warnings"])):
            where = f"{name} {routine['routine']} warning {k}"
            if li.attrs["id"] != f"r{ri}-w{k}":
                fail(where, f"listed as {li.attrs['id']}")
            pre = [n for n in li.walk() if n.tag == "pre"]
            if w["issued"]:
                lines = pre[0].all_text().split("\n")[:-1] if pre else []
                if lines != w["lines"]:
                    fail(where, f"lines {lines!r}, the JSON {w['lines']!r}")
            elif pre or "not-issued" not in li.classes():
                fail(where, "a gated-out warning is not shown as such")
            links = [n for n in li.walk() if n.tag == "a" and "to-cell" in n.classes()]
            if w["pair"] is None:
                continue
            if len(links) != 1:
                fail(where, f"{len(links)} links to its cell")
                continue
            target = by_id.get(links[0].attrs["href"][1:])
            if target is None:
                fail(where, f"links to {links[0].attrs['href']}, which does not exist")
                continue
            if (target.tag != "td" or target.attrs.get("data-pair") != str(w["pair"])
                    or target.attrs.get("data-dir") != "0" or "warned" not in target.classes()):
                fail(where, f"links to {target.tag} {target.attrs}")
            back = [a.attrs["href"] for a in target.walk() if a.tag == "a"]
            if "#" + li.attrs["id"] not in back:
                fail(where, f"its cell links back to {back}")
    check_changes(name, nodes, by_id, doc)
    return tree


def expected_changes(doc):
    """What the first section must list, from the JSON alone: {(routine, cell id): what the row
    says} for every cell that changed, drew a warning or has a note, and the findings no cell
    shows. A pair's direction examined first is the cell "rR-pK", the other "rR-pK-1" where the
    pair takes two cells; any other changed word is "rR-cK"."""
    rows, loose = {}, []
    words = []  # per routine: (slot, element) -> (cell id, pair, direction)
    for ri, routine in enumerate(doc["routines"]):
        w = {}
        for k, p in enumerate(routine["pairs"]):
            two = len(p["sides"][0]) == len(p["sides"][1])
            w[(p["slot"], p["element"])] = (f"r{ri}-p{k}", k, 0)
            w[(p["slot"], p["other_element"])] = (f"r{ri}-p{k}-1", k, 1) if two else (f"r{ri}-p{k}", k, 0)
        for k, c in enumerate(routine["changes"]):
            e = c.get("element")
            if not e or (e["slot"], e["element"]) not in w:
                key = (e["slot"], e["element"]) if e and e.get("sides") else ("change", k)
                w[key] = (f"r{ri}-c{k}", None, k)
        words.append(w)

    def row(ri, cell):
        return rows.setdefault((ri, cell[0]), {"cell": cell, "changed": False, "warnings": [],
                                               "notes": [], "typed": set()})

    for ri, routine in enumerate(doc["routines"]):
        for k, c in enumerate(routine["changes"]):
            e = c.get("element")
            key = (e["slot"], e["element"]) if e and e.get("sides") else ("change", k)
            cell = words[ri][key]
            r = row(ri, cell)
            r["changed"] = True
            # Where the value came from: the word's own, or the pair's where one cell shows both
            # directions.
            whole = cell[1] is not None and cell[2] == 0 and len(
                {len(x) for x in routine["pairs"][cell[1]]["sides"]}) == 2
            label = routine["pairs"][cell[1]]["provenance_label"] if whole else c.get("provenance_label")
            if label and "label" not in r:
                r["label"] = label
            if (c.get("typed") or {}).get("line"):
                r["typed"].add(c["typed"]["line"])
        for k, wn in enumerate(routine["warnings"]):
            if wn["pair"] is None:
                loose.append(("warning", ri, wn["number"]))
                continue
            p = routine["pairs"][wn["pair"]]
            row(ri, words[ri][(p["slot"], p["element"])])["warnings"].append(wn["number"])
    for n in doc["notes"]:
        e = n.get("element")
        runs = [ri for ri, r in enumerate(doc["routines"])
                if n["routine"] in (None, r["routine"])]
        at = [ri for ri in runs if e and (e["slot"], e["element"]) in words[ri]]
        if not at:
            loose.append(("note", n["kind"]))
            continue
        r = row(at[0], words[at[0]][(e["slot"], e["element"])])
        r["notes"].append(n["kind"])
        r.setdefault("runs", set()).update(at)
    for (ri, _), r in rows.items():
        if r["cell"][1] is not None:
            p = doc["routines"][ri]["pairs"][r["cell"][1]]
            r["typed"] |= {t["line"] for t in p["typed"] if t and t.get("line")}
    return rows, loose


def check_changes(name, nodes, by_id, doc):
    """The first section lists exactly the changed, warned and noted cells, each row linked to
    its cell, saying why; the findings that no cell shows are listed without a link."""
    section = next((n for n in nodes if n.tag == "section" and "changes" in n.classes()), None)
    if section is None:
        fail(name, "no section of changes")
        return
    first = next(n for n in nodes if n.tag == "section")
    if first is not section:
        fail(name, "the section of changes is not the page's first")
    want, loose = expected_changes(doc)
    trs = [n for n in section.walk() if n.tag == "tr" and n.parent.tag == "tbody"]
    seen = {}
    linked = 0
    for tr in trs:
        cells = [c for c in tr.children if c.tag == "td"]
        text = [c.all_text() for c in cells]
        links = [a.attrs["href"][1:] for a in cells[2].walk() if a.tag == "a"] if len(cells) > 2 else []
        cell = tr.attrs.get("data-cell")
        if cell is None:
            continue
        linked += 1
        where = f"{name} list row {cell}"
        ri = int(cell.split("-")[0][1:])
        if links != [cell]:
            fail(where, f"links to {links}")
        if (ri, cell) in seen:
            fail(where, "listed twice")
        seen[(ri, cell)] = tr
        w = want.get((ri, cell))
        if w is None:
            fail(where, f"listed, but neither changed, warned nor noted: {text}")
            continue
        if "TOBRIX_" + text[0] != doc["routines"][ri]["routine"]:
            fail(where, f"names routine {text[0]!r}")
        classes = set(tr.classes())
        flagged = bool(w["warnings"] or w["notes"])
        if ("changed" in classes, "flagged" in classes) != (w["changed"], flagged):
            fail(where, f"classes {classes}, changed {w['changed']}, warned or noted {flagged}")
        why = text[6]
        if w.get("label") and not why.startswith(w["label"]):
            fail(where, f"why {why!r}, the JSON {w['label']!r}")
        for number in w["warnings"]:
            if f"message {number}" not in why:
                fail(where, f"message {number} not in {why!r}")
        for kind in w["notes"]:
            if f"note {kind}" not in why:
                fail(where, f"note {kind} not in {why!r}")
        for line in w["typed"]:
            if f"{doc['source']}:{line}:" not in text[7]:
                fail(where, f"typed line {line} not in {text[7]!r}")
        # The link reaches the cell it names, which shows what the row says.
        target = by_id.get(cell)
        _, pair, other = w["cell"]
        routine = doc["routines"][ri]
        if target is None or target.tag != "td":
            fail(where, f"its link reaches {target and target.tag}")
        elif pair is not None:
            p = routine["pairs"][pair]
            if (target.attrs.get("data-pair"), target.attrs.get("data-dir")) != (str(pair), str(other)):
                fail(where, f"its link reaches {target.attrs}")
            elif len(p["sides"][0]) == len(p["sides"][1]):
                if not same(page_value(text[5]), value_of(p["final"][other])):
                    fail(where, f"after {text[5]!r}, the JSON {p['final'][other]!r}")
                if not same(page_value(text[4]), value_of(p["given"][other])):
                    fail(where, f"before {text[4]!r}, the JSON {p['given'][other]!r}")
        else:
            c = routine["changes"][other]
            shown = target.own_label() if "v" in target.classes() else target.all_text()
            after = str(c["after"]) if not c["real"] else value_of(c["after"])
            if text[5] != shown or not same(page_value(shown) if c["real"] else shown, after):
                fail(where, f"after {text[5]!r}, its cell {shown!r}, the JSON {c['after']!r}")
    for key in want.keys() - seen.keys():
        fail(name, f"{key} changed, warned or noted, and not listed")
    if len(trs) - linked != len(loose):
        fail(name, f"{len(trs) - linked} rows without a cell, expected {loose}")
    # The filter's counts.
    labels = [n.all_text() for n in section.walk() if n.tag == "label"]
    counts = [len(trs), sum("changed" in t.classes() for t in trs),
              sum("flagged" in t.classes() for t in trs)]
    if trs and [int(re.search(r"\((\d+)\)", t)[1]) for t in labels] != counts:
        fail(name, f"filter labels {labels}, rows {counts}")


def check_filter(name, page):
    """The filter works with the style sheet alone: the page without its script shows every row,
    and checking "changed" or "warned or noted" hides exactly the other rows."""
    seen = browser.filter_probe(browser.find(), page, page + ".probe.html")
    if seen is None:
        return
    if set(seen["default"]) - {1}:
        fail(name, f"rows hidden before any filter: {seen['default']}")
    for value in ("all", "changed", "flagged"):
        want = [1 if value == "all" or value in c else 0 for c in seen["classes"]]
        if seen[value] != want:
            fail(name, f"filter {value}: rows shown {seen[value]}, expected {want}")


def check_coverage(name, nodes, text_report):
    """Each routine's coverage lines: the text report's, word for word."""
    want, routine, at = [], None, False
    for line in text_report.split("\n"):
        if line.startswith("TOBRIX_"):
            want.append([])
        elif line.startswith("  "):
            at = line == "  coverage:" or (at and line.startswith("    "))
            if at and line.startswith("    "):
                want[-1].append(line.strip())
    shown = []
    for n in nodes:
        if n.tag == "section" and "routine" in n.classes():
            shown.append([li.all_text() for u in n.walk() if u.tag == "ul" and "coverage" in u.classes()
                          for li in u.walk() if li.tag == "li"])
    if shown != want:
        fail(name, f"coverage lines {shown}, the text report's {want}")


def provenance_styles(tree):
    """The background and letter of each provenance class, from the page's own style sheet."""
    css = "".join(n.all_text() for n in tree.walk() if n.tag == "style")
    colours = dict(re.findall(r"\.p-([a-z_]+)\{background:(#[0-9a-f]{6})\}", css))
    letters = dict(re.findall(r'\.p-([a-z_]+)::after\{content:"([A-Z])"\}', css))
    return colours, letters


def check_styles(name, tree):
    """Every provenance has its own colour and its own letter, so that colour is never the only
    sign, and the legend shows each one."""
    colours, letters = provenance_styles(tree)
    used = {c[2:] for n in tree.walk() for c in n.classes() if c.startswith("p-")}
    legend = {c[2:] for n in tree.walk() if "swatch" in n.classes() for c in n.classes()
              if c.startswith("p-")}
    if used - set(colours) or used - set(letters) or used - legend:
        fail(name, f"provenances without a colour, letter or legend entry: {used} {colours} {letters} {legend}")
    if len(set(colours.values())) != len(colours) or len(set(letters.values())) != len(letters):
        fail(name, f"provenances share a colour or a letter: {colours} {letters}")
    # The cells' text and the warning marks keep WCAG AA contrast (4.5:1) on every background,
    # and no background is the page's own white.
    css = "".join(n.all_text() for n in tree.walk() if n.tag == "style")
    text = re.search(r"body\{[^}]*;color:(#[0-9a-f]{6})", css)
    mark = re.search(r"a\.w\{color:(#[0-9a-f]{6})", css)
    for p, bg in colours.items():
        if bg == "#ffffff":
            fail(name, f"{p} has the page's white background")
        for what, fg in (("text", text), ("warning mark", mark)):
            ratio = contrast(fg.group(1), bg) if fg else 0
            if ratio < 4.5:
                fail(name, f"{what} on {p} ({bg}): contrast {ratio:.2f}")


def contrast(a, b):
    def luminance(colour):
        def channel(c):
            c = int(c, 16) / 255
            return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
        r, g, b = (channel(colour[k:k + 2]) for k in (1, 3, 5))
        return 0.2126 * r + 0.7152 * g + 0.0722 * b
    hi, lo = sorted((luminance(a), luminance(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


def check_screenshot(name, png, tree, doc):
    from PIL import Image

    image = Image.open(png).convert("RGB")
    colours = image.getcolors(maxcolors=1 << 24)
    counts = {"#%02x%02x%02x" % rgb: n for n, rgb in colours}
    total = image.width * image.height
    white = counts.get("#ffffff", 0)
    if len(colours) < 16 or total - white < total // 50:
        fail(name, f"the screenshot looks blank ({len(colours)} colours, {total - white} non-white pixels)")
    # The first matrix is in view: each provenance with two or more cells there must cover more
    # pixels than its legend swatch alone could.
    first = next((n for n in tree.walk() if n.tag == "table" and "matrix" in n.classes()), None)
    if first is None:
        return
    in_first = {}
    for td in first.walk():
        if td.tag == "td" and "v" in td.classes():
            p = next(c[2:] for c in td.classes() if c.startswith("p-"))
            in_first[p] = in_first.get(p, 0) + 1
    palette = provenance_styles(tree)[0]
    for p, n in in_first.items():
        if n >= 2 and counts.get(palette.get(p, ""), 0) < 800:
            fail(name, f"{p} ({palette.get(p)}) covers {counts.get(palette.get(p, ''), 0)} pixels; {n} cells are in the first matrix")


def run_case(run, out, case, extra):
    name = os.path.splitext(os.path.basename(case))[0]
    page, png = os.path.join(out, name + ".html"), os.path.join(out, name + ".png")
    args = [*extra] + ([] if case == "builtin" else [case])
    # Tall enough that the first matrix is in view below the list of changes.
    browser.picture(run, args, page, png, height=2400)
    doc = json.loads(subprocess.run([run, "--json", *args], capture_output=True, text=True,
                                    check=True).stdout)
    tree = check_dom(name, browser.dump_dom(browser.find(), page), doc)
    text = subprocess.run([run, *args], capture_output=True, text=True, check=True).stdout
    check_coverage(name, list(tree.walk()), text)
    check_filter(name, page)
    check_styles(name, tree)
    check_screenshot(name, png, tree, doc)
    return name


def check_mode(run, out, paths):
    """check --html: the index lists every case in the order of the check's JSON report, links
    each case that ran to its page, and each page is the one --html writes."""
    done = subprocess.run([run, "check", "--format", "json", "--fail-on", "never", "--html", out,
                           *paths], capture_output=True, text=True)
    if done.returncode not in (0, 2):
        fail("check --html", f"exited {done.returncode}: {done.stderr}")
        return []
    report = json.loads(done.stdout)
    cases = report["cases"]
    tree = Tree(browser.dump_dom(browser.find(), os.path.join(out, "index.html"))).root
    rows = [n for n in tree.walk() if n.tag == "tr" and n.parent.tag == "tbody"]
    if len(rows) != len(cases):
        fail("index", f"{len(rows)} rows for {len(cases)} cases")
    checked = []
    for row, case in zip(rows, cases):
        links = [n for n in row.walk() if n.tag == "a"]
        name = row.all_text()
        if case["outcome"] != "checked":
            if links or "bad" not in [c for td in row.walk() for c in td.classes()]:
                fail("index", f"{case['path']} ({case['outcome']}) is not shown as not checked")
            continue
        if len(links) != 1 or case["path"] not in name:
            fail("index", f"the row of {case['path']} is {name!r}")
            continue
        href = links[0].attrs["href"]
        if "/" in href or "://" in href:
            fail("index", f"{case['path']} links to {href}")
            continue
        page = os.path.join(out, href)
        alone = os.path.join(out, "alone-" + href)
        subprocess.run([run, "--html", alone, case["path"]], check=True)
        with open(page, "rb") as a, open(alone, "rb") as b:
            if a.read() != b.read():
                fail(case["path"], f"check's page {href} differs from the one --html writes")
        checked.append(href)
    return checked


def main(argv):
    run, out, rest = argv[1], argv[2], argv[3:]
    if browser.find() is None:
        print("SKIP: chromium not found: install Debian's chromium (scripts/dev test does) or set "
              "TOBRIX_CHROMIUM")
        return browser.SKIP
    if rest[:1] == ["--check"]:
        os.makedirs(out, exist_ok=True)
        checked = check_mode(run, out, rest[1:])
        for f in failures:
            print("FAIL", f)
        print(f"checked the index and {len(checked)} pages of check --html; {len(failures)} failures")
        return 1 if failures or not checked else 0
    extra = []
    if rest[:1] == ["--gate"]:
        extra, rest = rest[:2], rest[2:]
    os.makedirs(out, exist_ok=True)
    with ThreadPoolExecutor(max_workers=4) as pool:
        checked = [n for n in pool.map(lambda c: run_case(run, out, c, extra), rest) if n]
    for f in failures:
        print("FAIL", f)
    print(f"checked {len(checked)} pages: {', '.join(checked)}; {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
