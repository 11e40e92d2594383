"""The picture of a page in docs/tobrix-run.md: tobrix-run --html on a case, and a screenshot of
it in headless Chromium, as the browser test takes them.

usage: picture.py TOBRIX_RUN CASE PNG   (run from the repository, so that paths on it are short)
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402


def main(argv):
    run, case, png = argv[1:4]
    library = os.path.relpath(os.path.join(os.path.dirname(run), "..", "lib", "libtobrix.so.0"))
    with tempfile.TemporaryDirectory(prefix="tobrix-picture-") as tmp:
        browser.picture(run, [case], os.path.join(tmp, "page.html"), png, 1200, 1400, library)
    print(f"wrote {png}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
