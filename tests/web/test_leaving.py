"""What leaves the page, judged over the whole run: no request but the page
itself, no policy violation, no error, and a policy that allows nothing but
the page's own hashed script and style and WebAssembly. Run last, so that
it sees every page every test opened before it.

What each engine lets a test see: every engine keeps each page's resource
timings (requests made, from the page's start); Chromium's performance log
and Firefox's BiDi network events see every request the engine sends, and
a listener set before the page's script sees every policy violation;
WebKitGTK's driver has no log and no such preload, so its listener comes
after the page's load (an early violation there shows as a page that did
not get ready, or as its style missing, both checked).
"""

import pytest

from probes import probe

pytestmark = pytest.mark.part("*")


@pytest.mark.last
def test_nothing_leaves_the_page(browser, page_url):
    browser.open(page_url)
    policy, font, white_space = browser.script(probe("policy_and_style"))
    requests, violations = browser.seen()
    errors = browser.errors()
    problems = []
    others = [url for url in requests if url.split("#")[0] != page_url and url != "about:blank"]
    # Chromium's log has the page's own load at least: a log that saw nothing proves nothing.
    if others or (browser.name == "chromium" and not requests):
        problems.append("requests beyond the page: %r (of %d)" % (others[:10], len(requests)))
    if violations:
        problems.append("Content-Security-Policy violations: %r" % violations[:10])
    if errors:
        problems.append("errors: %r" % errors[:5])
    directives = {part.split()[0]: part.split()[1:] for part in policy.split(";") if part.strip()}
    loose = [word for words in directives.values() for word in words
             if word not in ("'none'", "'wasm-unsafe-eval'") and not word.startswith("'sha256-")]
    if directives.get("default-src") != ["'none'"] or loose:
        problems.append("Content-Security-Policy %r allows %r" % (policy, loose))
    if "monospace" not in font or white_space != "pre-wrap":
        problems.append("the page's style is not applied (font %r, white-space %r)" % (font, white_space))
    assert not problems, "\n".join(problems)
