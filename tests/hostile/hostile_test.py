#!/usr/bin/python3
"""Attacks on tobrix-run and tobrix-run check, each run against the built program under a memory
cap and a time limit, in a private directory. Each attack states the exit code and the exact
message, and what must hold of the files afterwards: nothing written through a planted link,
nothing changed outside the output, no temporary left behind.

usage: hostile_test.py TOBRIX_RUN FAULTY_LIBRARY quick|large
"""
import json
import os
import signal
import stat
import subprocess
import sys
import tempfile
import time

RUN, FAULTY, GROUP = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SYMMETRIC = open(os.path.join(REPO, "tests/check/cases/clean/symmetric.json"), "rb").read()
ASYMMETRIC = open(os.path.join(REPO, "tests/check/cases/warnings/asymmetric.json"), "rb").read()
# Bytes of address space each run may take. The emulated host's store is 1 GiB of address space
# (reserved, touched only as used): below about 1.05 GiB the program cannot even be loaded.
MEMORY = 2 << 30
SECONDS = 60  # a guard against a hang, not a measure of speed
FULL = "/dev/full"  # only ever opened as standard output, never named as a target

failures = []


def run(args, cwd, stdin=None, stdout=subprocess.PIPE, memory=MEMORY, nofile=None):
    limits = ["prlimit", f"--as={memory}"] + ([f"--nofile={nofile}"] if nofile else [])
    return subprocess.run(limits + ["timeout", "-s", "KILL", str(SECONDS), RUN] + args, cwd=cwd,
                          stdin=stdin if stdin is not None else subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE)


def check(name, condition, detail=""):
    if not condition:
        failures.append(f"{name}: {detail}")


def snapshot(root):
    """Every entry under `root` with its type and content, links not followed."""
    seen = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for n in dirnames + filenames:
            p = os.path.join(dirpath, n)
            st = os.lstat(p)
            if stat.S_ISLNK(st.st_mode):
                seen[p] = ("link", os.readlink(p))
            elif stat.S_ISREG(st.st_mode):
                seen[p] = ("file", open(p, "rb").read())
            else:
                seen[p] = (stat.S_IFMT(st.st_mode), None)
    return seen


def temporaries(root):
    return [n for _, _, files in os.walk(root) for n in files if n.startswith(".tobrix-partial-")]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def case_with(**fields):
    c = json.loads(SYMMETRIC)
    c.update(fields)
    return json.dumps(c).encode()


# --- Writes: never through a planted link, never onto what is not a regular file -------------

def planted_links(tmp):
    victim = os.path.join(tmp, "victim")
    write(victim, "secret")
    write(os.path.join(tmp, "case.json"), SYMMETRIC)
    os.symlink(victim, os.path.join(tmp, "page.html"))
    os.symlink(victim, os.path.join(tmp, "page2.html.partial"))
    os.symlink("/proc/self/fd/1", os.path.join(tmp, "stdout.html"))
    os.mkfifo(os.path.join(tmp, "fifo.html"))
    before = snapshot(tmp)
    for target in ["page.html", "stdout.html", "fifo.html"]:
        r = run(["--html", target, "case.json"], tmp)
        check(f"--html onto {target}", r.returncode == 2 and r.stderr.decode() ==
              f"tobrix-run: --html {target}: cannot write: it is not a regular file\n",
              f"{r.returncode} {r.stderr!r}")
    check("refused targets", snapshot(tmp) == before, "a file changed")
    # A link planted where an older version wrote its temporary is left alone.
    r = run(["--html", "page2.html", "case.json"], tmp)
    check("planted temporary name", r.returncode == 0 and open(victim).read() == "secret" and
          open(os.path.join(tmp, "page2.html")).read().startswith("<!DOCTYPE html>"),
          f"{r.returncode} {r.stderr!r}")
    check("planted temporary name", not temporaries(tmp), temporaries(tmp))


def check_planted_links(tmp):
    victim = os.path.join(tmp, "victim")
    write(victim, "secret")
    write(os.path.join(tmp, "db/a.json"), SYMMETRIC)
    write(os.path.join(tmp, "db/b.json"), ASYMMETRIC)
    os.makedirs(os.path.join(tmp, "out"))
    os.symlink(victim, os.path.join(tmp, "out/db_b.html"))
    r = run(["check", "--html", "out", "db"], tmp)
    check("check page onto a link", r.returncode == 2 and
          b"db/b.json: crashed: cannot write its page db_b.html: it is not a regular file\n"
          in r.stdout, f"{r.returncode} {r.stdout!r} {r.stderr!r}")
    check("check page onto a link", open(victim).read() == "secret", "victim overwritten")
    check("check page onto a link", os.path.islink(os.path.join(tmp, "out/db_b.html")), "replaced")
    os.symlink(victim, os.path.join(tmp, "out/index.html.partial"))
    os.remove(os.path.join(tmp, "out/db_b.html"))
    os.remove(os.path.join(tmp, "out/index.html"))
    os.symlink(victim, os.path.join(tmp, "out/index.html"))
    r = run(["check", "--html", "out", "db"], tmp)
    check("check index onto a link", r.returncode == 2 and r.stderr.decode() ==
          "tobrix-run: --html out/index.html: cannot write: it is not a regular file\n",
          f"{r.returncode} {r.stderr!r}")
    check("check index onto a link", open(victim).read() == "secret", "victim overwritten")
    check("check index onto a link", not temporaries(tmp), temporaries(tmp))


def stale_index(tmp):
    write(os.path.join(tmp, "db/a.json"), SYMMETRIC)
    write(os.path.join(tmp, "out/index.html"), "old index")
    # What a run killed with SIGKILL while writing a page leaves behind.
    write(os.path.join(tmp, "out/.tobrix-partial-1234-0-00000000deadbeef"), "<!DOCTYPE html>")
    # The first index this run writes says it is incomplete; the last replaces it.
    r = run(["check", "--html", "out", "db"], tmp)
    index = open(os.path.join(tmp, "out/index.html")).read()
    check("index replaced", r.returncode == 0 and "old index" not in index and
          "incomplete" not in index and "db_a.html" in index, f"{r.returncode} {r.stderr!r}")
    check("a killed run's temporaries removed", not temporaries(tmp), temporaries(tmp))


def long_page_name(tmp):
    deep = os.path.join(*(["d" * 100] * 3))
    write(os.path.join(tmp, deep, "case.json"), SYMMETRIC)
    r = run(["check", "--html", "out", "."], tmp)
    pages = [n for n in os.listdir(os.path.join(tmp, "out")) if n != "index.html"]
    check("long page name", r.returncode == 0 and len(pages) == 1 and len(pages[0]) <= 255,
          f"{r.returncode} {r.stdout!r} {pages}")


# --- Nothing lost silently -------------------------------------------------------------------

def full_disk(tmp):
    write(os.path.join(tmp, "case.json"), ASYMMETRIC)
    message = "tobrix-run: cannot write standard output: No space left on device\n"
    for args in [["case.json"], ["--json", "case.json"], ["--summary", "case.json"],
                 ["--show", "final", "case.json"], ["--html", "-", "case.json"],
                 ["check", "case.json"], ["check", "--fail-on", "never", "case.json"],
                 ["check", "--format", "json", "case.json"], ["check", "--format", "csv", "case.json"],
                 ["check", "--format", "junit", "case.json"]]:
        with open(FULL, "wb") as full:
            r = run(args, tmp, stdout=full)
        check(f"full disk: {' '.join(args)}", r.returncode == 4 and r.stderr.decode() == message,
              f"{r.returncode} {r.stderr!r}")


def closed_pipe(tmp):
    for k in range(300):
        write(os.path.join(tmp, f"db/case{k:03}.json"), ASYMMETRIC)
    limits = ["prlimit", f"--as={MEMORY}", "timeout", "-s", "KILL", str(SECONDS)]
    p = subprocess.Popen(limits + [RUN, "check", "--format", "json", "--html", "out", "db"],
                         cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    p.stdout.read(1)
    p.stdout.close()  # as `| head -c 1` does
    err = p.stderr.read().decode()
    code = p.wait()
    check("closed pipe", code == 4 and
          err.endswith("\ntobrix-run: cannot write standard output: Broken pipe\n"),
          f"{code} {err!r}")
    index = open(os.path.join(tmp, "out/index.html")).read()
    check("closed pipe: the index is written", "300 cases" in index and "incomplete" not in index,
          index[:200])


def interrupted(tmp):
    write(os.path.join(tmp, "db/a_done.json"), SYMMETRIC)
    write(os.path.join(tmp, "db/b_hangs.json"),
          open(os.path.join(REPO, "tests/check/faults/hangs.json"), "rb").read())
    for sig, name, code in [(signal.SIGINT, "interrupted", 130),
                            (signal.SIGTERM, "terminated", 143)]:
        p = subprocess.Popen([RUN, "check", "--library", FAULTY, "-j", "2", "--html", "out", "db"],
                             cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        index = os.path.join(tmp, "out/index.html")
        # The first case is refused at once (the faulty library lacks GM081); the other hangs.
        for _ in range(200):
            if os.path.exists(index):
                break
            time.sleep(0.05)
        time.sleep(1)
        running = open(index).read()
        check(f"{name}: the index while running", "(incomplete: running)" in running,
              running[:300])
        p.send_signal(sig)
        out, err = p.communicate(timeout=SECONDS)
        check(f"{name}: exit", p.returncode == code and err.decode().endswith(
              f"\ntobrix-run: {name} after 1 of 2 cases: the report holds the cases that "
              "finished\n"), f"{p.returncode} {err!r}")
        check(f"{name}: the finished case reported", b"db/a_done.json: refused" in out and
              b"b_hangs" not in out, out)
        page = open(index).read()
        check(f"{name}: the index", f"(incomplete: {name})" in page and "a_done" in page and
              "b_hangs" not in page, page[:300])
        check(f"{name}: no temporaries", not temporaries(tmp), temporaries(tmp))


# --- Text that cannot break a report ---------------------------------------------------------

def injection(tmp):
    esc = case_with(delimiter="\x1b", components=[{"id": "[8m", "charge": 0},
                                                  {"id": "NA+", "charge": 1},
                                                  {"id": "CL-", "charge": -1}],
                    title="\u202eevil\x9b2J",
                    blocks={"GMELCN": [{"pair": ["[8m", ["NA+", "CL-"]], "value": 0.25},
                                       {"pair": [["NA+", "CL-"], "[8m"], "value": 0.35}]})
    write(os.path.join(tmp, "esc.json"), esc)
    write(os.path.join(tmp, "db/na\x1b[2Jme\rx\n.json"), ASYMMETRIC)
    write(os.path.join(tmp, "db/=HYPERLINK(1).json"), ASYMMETRIC)
    write(os.path.join(tmp, b"db/caf\xe9.json".decode("latin-1").encode("latin-1").decode(
        "utf-8", "surrogateescape")), ASYMMETRIC)
    bad = [b"\x1b", b"\xc2\x9b", b"\xe2\x80\xae"]
    for args in [["esc.json"], ["--summary", "esc.json"], ["--show", "final", "esc.json"],
                 ["check", "db", "esc.json"], ["check", "--format", "csv", "db", "esc.json"]]:
        r = run(args, tmp)
        raw_cr = b"\r" in r.stdout.replace(b"\r\n", b"\n" if "csv" in args else b"\r\n")
        check(f"injection: {' '.join(args)}", r.returncode in (0, 1) and not raw_cr and
              not any(b in r.stdout for b in bad), f"{r.returncode} {r.stdout[:400]!r}")
    r = run(["check", "--format", "csv", "."], os.path.join(tmp, "db"))
    check("CSV formula led by a quote", b"\r\n'=HYPERLINK(1).json," in r.stdout, r.stdout[:300])
    # A Latin-1 file name: every format still whole, the byte shown as \xe9.
    for args in [["--json", "db/caf\udce9.json"], ["check", "--format", "json", "db"]]:
        r = run(args, tmp)
        try:
            doc = json.loads(r.stdout)
            names = [doc["source"]] if "source" in doc else [c["path"] for c in doc["cases"]]
        except ValueError as e:
            names = []
            check(f"Latin-1 name: {args[0]}", False, f"{e} {r.stderr!r}")
        check(f"Latin-1 name: {args[0]}", "db/caf\\xe9.json" in names, names)


def quoting(tmp):
    write(os.path.join(tmp, "secret.env"), '"AWS_SECRET_ACCESS_KEY=abc123" and more\n')
    write(os.path.join(tmp, "token.json"), '{"title": ' + "7" * 10_000_000 + "}")
    write(os.path.join(tmp, "id.json"), json.dumps({"components": [{"id": "X" * 100000,
                                                                     "charge": 0}]}))
    for name in ["secret.env", "token.json", "id.json"]:
        r = run([name], tmp)
        err = r.stderr.decode()
        check(f"quoting: {name}", r.returncode == 2 and err.count("\n") == 1 and len(err) < 300 and
              "AWS" not in err, f"{r.returncode} {err[:400]!r}")


# --- Bounded memory and time -----------------------------------------------------------------

def bounded_reads(tmp):
    big = os.path.join(tmp, "huge.json")
    with open(big, "wb") as f:
        f.truncate(1 << 30)  # sparse: a gigabyte that takes no disk
    size = "larger than 256 MiB, the most a case may have (--max-case-size raises it)"
    # Address space for the program and little more: reading the file would fail.
    r = run(["huge.json"], tmp, memory=1200 << 20)
    check("1 GiB case file", r.returncode == 2 and r.stderr.decode() ==
          f"tobrix-run: huge.json: cannot read the case file: {size}\n", r.stderr)
    r = run(["check", "huge.json"], tmp, memory=1200 << 20)
    check("1 GiB case file in check", r.returncode == 2 and
          f"huge.json: unreadable: cannot read the case file: {size}\n".encode() in r.stdout,
          r.stdout)
    r = run(["check", "--allow", "/dev/zero", "huge.json"], tmp, memory=1200 << 20)
    check("allow file from a device", r.returncode == 2 and r.stderr.decode() ==
          "tobrix-run: /dev/zero: cannot read the allow file: larger than 16 MiB, the most "
          "an allow file may have\n", r.stderr)
    for option in [["--max-case-size", "0"], ["--max-case-size", "1e9"]]:
        r = run(option + ["huge.json"], tmp)
        check(f"{' '.join(option)}", r.returncode == 2 and r.stderr.decode() ==
              "tobrix-run: --max-case-size: expected a whole number of MiB from 1 to 1048576, "
              f"not {option[1]}\n", r.stderr)


def path_list(tmp):
    write(os.path.join(tmp, "a.json"), SYMMETRIC)
    listing = os.path.join(tmp, "list")
    write(listing, b"a.json\n" + b"d/" * 3000 + b"x.json\na.json\0x.json\n")
    with open(listing, "rb") as f:
        r = run(["check", "-"], tmp, stdin=f)
    check("a list of paths", r.returncode == 2 and r.stdout.startswith(
          b"a.json: GM081: no warnings, 0 values changed\n"
          b"FAIL standard input:2: unreadable: longer than 4096 bytes, the longest path\n"
          b"FAIL standard input:3: unreadable: a path holds no NUL byte\n"), r.stdout)


def allow_file_scale(tmp):
    # The largest allow file against 60 cases of 150 components, and a glob that backtracking
    # from each `*` would try at every place of a long name: seconds at most, where gathering
    # every case's IDs for every entry took minutes.
    ids = [f"M{k}" for k in range(150)]
    names = "a" * 200
    for c in range(60):
        write(os.path.join(tmp, names, f"{'a' * 40}{c:02}.json"),
              json.dumps({"components": [{"id": i, "charge": 0} for i in ids],
                          "routines": ["GM081"]}))
    glob = "*a" * 16 + "*b"
    lines = [f"{glob}: GM081 2 M1 / ZZ\n"]
    size, k = len(lines[0]), 0
    while size + 20 < 16 << 20:
        lines.append(f"GM081 2 {ids[k % 150]} / {ids[(7 * k + 1) % 150]}\n")
        size += len(lines[-1])
        k += 1
    write(os.path.join(tmp, "big.allow"), "".join(lines))
    r = run(["check", "--no-progress", "--allow", "big.allow", names], tmp)
    check("the largest allow file over many cases", r.returncode == 2 and r.stderr.decode() ==
          "".join(f'tobrix-run: big.allow:1:{column}: "{i}" is not a component of any case '
                  f"checked that {glob} matches\n" for column, i in ((45, "M1"), (50, "ZZ"))),
          f"{r.returncode} {r.stderr[:300]!r}")


def endless_stream(tmp):
    with open("/dev/zero", "rb") as zero:
        r = run(["-"], tmp, stdin=zero, memory=1600 << 20)
    with open("/dev/zero", "rb") as zero:
        listed = run(["check", "-"], tmp, stdin=zero, memory=1600 << 20)
    check("a list of paths from /dev/zero", listed.returncode == 2 and
          listed.stdout.startswith(b"FAIL standard input: unreadable: a list of paths longer "
                                   b"than 256 MiB\nchecked 1 case"),
          f"{listed.returncode} {listed.stdout[:300]!r}")
    check("standard input from /dev/zero", r.returncode == 2 and r.stderr.decode() ==
          "tobrix-run: standard input: cannot read the case file: larger than 256 MiB, the most "
          "a case may have (--max-case-size raises it)\n", r.stderr)


def reader_limits(tmp):
    write(os.path.join(tmp, "objects.json"),
          '{"components": [' + ",".join(["{}"] * 1_000_000) + "]}")
    write(os.path.join(tmp, "tiny.json"), case_with(tolerance=1e-300).replace(b"1e-300",
                                                                              b"1e-400"))
    write(os.path.join(tmp, "nul.json"), SYMMETRIC + b"\0{")
    for name, code in [("objects.json", 2), ("tiny.json", 2), ("nul.json", 2)]:
        r = run([name], tmp)
        check(f"reader: {name}", r.returncode == code and r.stderr.count(b"\n") == 1,
              f"{r.returncode} {r.stderr!r}")
    check("reader: 1e-400", b"1e-400" in run(["tiny.json"], tmp).stderr, "")
    check("reader: NUL", b"NUL" in run(["nul.json"], tmp).stderr, "")


def pool_options(tmp):
    for k in range(40):
        write(os.path.join(tmp, f"db/c{k:02}.json"), SYMMETRIC)
    # A deadline past the clock's range, or NaN, would time every case out at once.
    for value in ["nan", "1e19", "inf"]:
        r = run(["check", "--timeout", value, "db"], tmp)
        check(f"--timeout {value}", r.returncode == 2 and r.stderr.decode() ==
              "tobrix-run: --timeout: expected a number of seconds above 0 and at most 604800, "
              f"not \"{value}\"\n", r.stderr)
    r = run(["check", "-j", "40", "db"], tmp, nofile=100)
    check("-j past the descriptor limit", r.returncode == 2 and r.stderr.decode() ==
          "tobrix-run: -j 40: more workers than the limit on open files allows (34; see "
          "ulimit -n)\n", f"{r.returncode} {r.stderr!r}")
    r = run(["check", "-j", "1000", "db"], tmp)
    check("-j 1000 over 40 cases", r.returncode == 0, f"{r.returncode} {r.stderr!r}")


def small_memory(tmp):
    # Little address space: the run either works or says it ran out, never crashes.
    write(os.path.join(tmp, "case.json"),
          open(os.path.join(REPO, "examples/sodium_chloride_sulfate.json"), "rb").read())
    for memory in [1040 << 20, 1060 << 20, 1100 << 20, 1200 << 20]:
        r = run(["--json", "case.json"], tmp, memory=memory)
        check(f"a case in {memory >> 20} MiB", r.returncode in (0, 5) and
              (r.returncode == 0 or r.stderr == b"tobrix-run: out of memory\n"),
              f"{r.returncode} {r.stderr!r}")
    # A GM18 layout of 120 components, whose JSON document takes some 1.5 GiB.
    gm18 = {"components": [{"id": f"C{k}", "charge": 0} for k in range(120)], "routines": ["GM18"]}
    write(os.path.join(tmp, "gm18.json"), json.dumps(gm18))
    r = run(["--json", "gm18.json"], tmp, memory=1300 << 20)
    check("out of memory", r.returncode == 5 and r.stderr == b"tobrix-run: out of memory\n",
          f"{r.returncode} {r.stderr!r}")
    # Room for the run but not for its document: refused before the document is built.
    r = run(["--json", "gm18.json"], tmp, memory=1800 << 20)
    check("a document too large for the memory", r.returncode == 5 and r.stdout == b"" and
          r.stderr.startswith(b"tobrix-run: --json: the document of this run needs about 1.1 GiB "
                              b"of memory, and ") and
          r.stderr.endswith(b" is available; --summary and --show final report the run without "
                            b"it\n"), f"{r.returncode} {r.stderr!r}")
    r = run(["check", "gm18.json"], tmp, memory=1300 << 20)
    check("out of memory in a child", r.returncode == 2 and
          b"gm18.json: crashed: the run ran out of memory\n" in r.stdout,
          f"{r.returncode} {r.stdout!r}")


# --- Large: scaling that used to take minutes ------------------------------------------------

def many_data_sets(tmp):
    sets = 100_000
    c = json.loads(ASYMMETRIC)
    c["data_sets"] = sets
    c["blocks"]["GMELCN"] = [{"pair": ["H2O", ["NA+", "CL-"]], "values": [0.25] * sets},
                             {"pair": [["NA+", "CL-"], "H2O"], "values": [0.35] * sets}]
    write(os.path.join(tmp, "sets.json"), json.dumps(c))
    r = run(["--summary", "sets.json"], tmp, memory=8 << 30)
    check("100,000 data sets with a warning each", r.returncode == 0 and
          b"100000 warnings" in r.stdout, f"{r.returncode} {r.stderr[:300]!r}")


def many_components(tmp):
    n = 1_000_000
    c = {"components": [{"id": f"C{k}", "charge": 0} for k in range(n)], "routines": ["GM081"]}
    write(os.path.join(tmp, "components.json"), json.dumps(c))
    r = run(["--summary", "components.json"], tmp, memory=8 << 30)
    check("10^6 components", r.returncode in (0, 2) and r.stderr.count(b"\n") <= 1,
          f"{r.returncode} {r.stderr[:300]!r}")


QUICK = [planted_links, check_planted_links, stale_index, long_page_name, full_disk, closed_pipe,
         interrupted, injection, quoting, bounded_reads, reader_limits, pool_options, small_memory,
         path_list, allow_file_scale]
LARGE = [endless_stream, many_data_sets, many_components]

for attack in QUICK if GROUP == "quick" else LARGE:
    with tempfile.TemporaryDirectory(prefix="tobrix-hostile-") as tmp:
        attack(tmp)
for f in failures:
    print("FAIL:", f)
print(f"hostile {GROUP}: {'all attacks held' if not failures else f'{len(failures)} failed'}")
sys.exit(1 if failures else 0)
