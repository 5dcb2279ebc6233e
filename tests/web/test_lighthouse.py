"""Lighthouse on the site as a host serves it (under a sub-path), on a
phone (its mobile settings: a phone's screen, a slow network and CPU
simulated): 100 for accessibility, best practices and SEO, 95 at least
for performance. npm's lighthouse, pinned in package-lock.json, drives
Debian's Chromium, which it is given (it downloads no browser). Its report
is kept in the work folder as lighthouse.json.

One audit is left out: robots-txt. Lighthouse fetches /robots.txt from
inside the page, which the page's policy forbids (default-src 'none'
covers connect-src, so that nothing typed can leave), so it would report
a robots.txt it could not read whatever the host holds; and a site under
a sub-path has no say over the host's /robots.txt anyway.
"""

import json
import os
import pathlib
import subprocess

import pytest

from site_server import PLACES, SiteServer
from webdriver_engines import CHROMIUM, CHROMIUM_FLAGS

LIGHTHOUSE = pathlib.Path(__file__).resolve().parent / "node_modules" / "lighthouse" / "cli" / "index.js"
# The least score for each category, out of 1.
LEAST = {"accessibility": 1.0, "best-practices": 1.0, "seo": 1.0, "performance": 0.95}
SKIPPED_AUDITS = ["robots-txt"]


pytestmark = pytest.mark.part("lighthouse")


@pytest.mark.devtools("Lighthouse drives Chromium")
def test_lighthouse(site_folder, work_dir, report):
    if not LIGHTHOUSE.is_file():
        pytest.fail("no lighthouse at %s: run `npm ci --prefix tests/web`" % LIGHTHOUSE, pytrace=False)
    output = work_dir / "lighthouse.json"
    with SiteServer(site_folder, PLACES["sub-path"]) as server:
        done = subprocess.run(
            ["node", str(LIGHTHOUSE), server.url, "--quiet", "--form-factor=mobile",
             "--only-categories=" + ",".join(sorted(LEAST)), "--skip-audits=" + ",".join(SKIPPED_AUDITS),
             "--output=json", "--output-path=" + str(output),
             "--chrome-flags=" + " ".join(CHROMIUM_FLAGS)],
            env=dict(os.environ, CHROME_PATH=CHROMIUM[0]), capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, "lighthouse failed:\n" + done.stderr[-3000:]
    found = json.loads(output.read_text(encoding="utf-8"))
    scores = {name: category["score"] for name, category in found["categories"].items()}
    report("Lighthouse %s: %s" % (found["lighthouseVersion"], scores))
    problems = []
    for name, least in LEAST.items():
        if scores.get(name) is None or scores[name] < least:
            audits = [(ref["id"], found["audits"][ref["id"]]["score"], found["audits"][ref["id"]].get("displayValue"))
                      for ref in found["categories"].get(name, {}).get("auditRefs", [])
                      if ref["weight"] > 0 and (found["audits"][ref["id"]]["score"] or 0) < 1]
            problems.append("%s %s, below %s: %r" % (name, scores.get(name), least, audits))
    assert not problems, "\n".join(problems + found.get("runWarnings", []))
