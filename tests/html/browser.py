"""Headless Chromium for the page tests and the README picture: find it, dump a page's DOM, take a
screenshot. Each run gets a fresh profile and talks to no network service."""

import os
import shutil
import subprocess
import tempfile

# The exit code that CTest reads as a skipped test.
SKIP = 77

FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--hide-scrollbars",
    "--force-device-scale-factor=1",
]


def find():
    """The chromium binary: $TOBRIX_CHROMIUM, else chromium on PATH; None when there is none."""
    named = os.environ.get("TOBRIX_CHROMIUM")
    if named:
        return named if os.access(named, os.X_OK) else None
    return shutil.which("chromium") or shutil.which("chromium-browser")


def _run(binary, args, url):
    with tempfile.TemporaryDirectory(prefix="tobrix-chromium-") as profile:
        cmd = [binary, *FLAGS, f"--user-data-dir={profile}", *args]
        # Chromium's sandbox needs an unprivileged user; root gets none.
        if os.geteuid() == 0:
            cmd.append("--no-sandbox")
        cmd.append(url)
        # A sanitizer's run-time preloaded into the tests (the Python module's, under ASan) is
        # not Chromium's: loaded into it, it hangs the browser.
        env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
        done = subprocess.run(cmd, capture_output=True, timeout=120, cwd=profile, env=env)
    if done.returncode != 0:
        raise RuntimeError(
            f"chromium failed ({done.returncode}) on {url}: {done.stderr.decode(errors='replace')[-2000:]}"
        )
    return done.stdout


def file_url(path):
    return "file://" + os.path.abspath(path)


def dump_dom(binary, page):
    """The page's DOM after loading and running its script, serialised as HTML."""
    return _run(binary, ["--dump-dom"], file_url(page)).decode("utf-8")


def screenshot(binary, page, png, width=1280, height=1500, fragment=""):
    """A PNG of the top of the page in a window of the given size, or of the part the fragment
    ("r0") names."""
    png = os.path.abspath(png)
    if os.path.exists(png):
        os.remove(png)
    url = file_url(page) + ("#" + fragment if fragment else "")
    _run(binary, [f"--screenshot={png}", f"--window-size={width},{height}"], url)
    if not os.path.exists(png):
        raise RuntimeError(f"chromium wrote no screenshot of {page}")


def picture(run, case_args, page, png, width=1280, height=1500, library=None):
    """Writes the page of a run with tobrix-run --html and takes its screenshot: the command
    behind both the browser test and the README's picture."""
    cmd = [run, "--html", page, *case_args]
    if library:
        cmd += ["--library", library]
    done = subprocess.run(cmd, capture_output=True, text=True)
    if done.returncode != 0 or done.stdout:
        raise RuntimeError(f"{' '.join(cmd)} exited {done.returncode}: {done.stdout[:200]}{done.stderr}")
    binary = find()
    if binary is None:
        raise RuntimeError("chromium not found: install Debian's chromium or set TOBRIX_CHROMIUM")
    screenshot(binary, page, png, width, height)


# Checks each filter of the first section in turn and records which of its rows the style sheet
# shows: the filter itself is the style sheet's, the script only clicks and reads.
_FILTER_PROBE = """<script>
(function(){
 var out={classes:[]};
 var box=document.querySelector(BOX);
 var rows=function(b){return [].map.call((b||box).querySelectorAll('section.changes tbody tr'),
  function(tr){return getComputedStyle(tr).display==='none'?0:1;});};
 var other=OTHER&&document.querySelector(OTHER);
 [].forEach.call(box.querySelectorAll('section.changes tbody tr'),function(tr){
  out.classes.push(tr.className);});
 out['default']=rows();
 ['changed','flagged','all'].forEach(function(v){
  var input=box.querySelector('section.changes input[value='+v+']');
  if(input){input.click();out[v]=rows();if(other)out[v+'@other']=rows(other);}});
 document.body.setAttribute('data-probe',JSON.stringify(out));
})();
</script>"""


def filter_probe(binary, page, probe_page, box="body", other=None):
    """Which rows of the first section each filter shows, in a copy of the page without its own
    script: {"default"|"all"|"changed"|"flagged": [1 shown, 0 hidden, ...], "classes": [...]};
    None for a page without rows. `box` selects the result (a fragment's div) to probe; with
    `other`, another result's rows are recorded too after each click ("changed@other", ...)."""
    import json
    import re

    with open(page, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"<script>.*?</script>", "", text, flags=re.S)
    probe = _FILTER_PROBE.replace("BOX", json.dumps(box)).replace("OTHER", json.dumps(other))
    text = text.replace("</body>", probe + "</body>") if "</body>" in text else text + probe
    with open(probe_page, "w", encoding="utf-8") as f:
        f.write(text)
    dom = dump_dom(binary, probe_page)
    found = re.search(r'<body[^>]*data-probe="([^"]*)"', dom)
    if not found:
        raise RuntimeError(f"the filter probe found no result in {probe_page}")
    import html

    seen = json.loads(html.unescape(found[1]))
    return seen if seen["classes"] else None
