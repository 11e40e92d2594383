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
        done = subprocess.run(cmd, capture_output=True, timeout=120, cwd=profile)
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


def screenshot(binary, page, png, width=1280, height=1500):
    """A PNG of the top of the page in a window of the given size."""
    png = os.path.abspath(png)
    if os.path.exists(png):
        os.remove(png)
    _run(binary, [f"--screenshot={png}", f"--window-size={width},{height}"], file_url(page))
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
