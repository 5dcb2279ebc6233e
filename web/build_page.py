#!/usr/bin/env python3
"""Builds the one-file page: the template with its style, its script and the
module (base64) put in, and the Content-Security-Policy hashes of exactly
that style and that script. The script is the ES module ENTRY and all it
imports, bundled by esbuild into one classic script (an immediately invoked
function, so that the modules' names stay out of the page's global scope).
The output depends on these inputs alone (no date, no path: esbuild runs in
the entry's folder and names the modules relative to it), so every build of
the same sources gives the same bytes, wherever they are.

With --site it builds the site's page instead (index.html, for a host to
serve beside the files build_site.py writes): the same page, with the
site's style added to the page's, the site's entry (which imports the
page's) bundled, the head naming the manifest and the icons, and a policy
that allows those.

  build_page.py --template T --style CSS --esbuild ESBUILD --entry main.js
                --module tradecalc.wasm --output tradecalc.html
  build_page.py --site --template T --style CSS --style SITE_CSS --esbuild ESBUILD
                --entry site_main.js --module tradecalc.wasm --output index.html
"""

import argparse
import base64
import hashlib
import os
import subprocess
import sys

import build_site


# The one-file page's Content-Security-Policy: nothing but the page itself,
# its one script and one style by hash, and WebAssembly compiled from the
# bytes the script holds; no request of any kind.
PAGE_POLICY = ("default-src 'none'; script-src @SCRIPT_HASH@ 'wasm-unsafe-eval'; style-src @STYLE_HASH@; "
               "base-uri 'none'; form-action 'none'")
PAGE_HEAD = {
    "@POLICY@": """<!-- Nothing but this page itself: its one script and one style by hash,
     WebAssembly compiled from the bytes the script holds, and no request of
     any kind (no connect, image, font, frame or form target). -->
<meta http-equiv="Content-Security-Policy" content="%s">""" % PAGE_POLICY,
    "@VIEWPORT@": "width=device-width, initial-scale=1",
    "@SITE_HEAD@": "",
}

# The site's policy is the page's and three directives more, each for the
# one kind of request the site makes of its own origin ('self': a policy
# cannot name the site's folder without naming its host), every other kind
# still none:
# - manifest-src 'self': the web app manifest the head links to;
# - worker-src 'self': the service worker's registration, which would fall
#   back to script-src and its hashes alone, so no worker;
# - img-src 'self': the icons the head links to (the tab's and iOS's home
#   screen's), which Firefox checks against it.
# The worker's own requests (its files, fetched to keep them) fall under
# the worker's policy, from its response's headers, not under the page's.
SITE_POLICY = PAGE_POLICY + "; manifest-src 'self'; worker-src 'self'; img-src 'self'"
SITE_HEAD = {
    "@POLICY@": """<!-- Nothing but this site's own files: its one script and one style by
     hash, WebAssembly compiled from the bytes the script holds, its
     manifest, its service worker and its icons; no other request (no
     connect, font, frame or form target). -->
<meta http-equiv="Content-Security-Policy" content="%s">""" % SITE_POLICY,
    # Opened from a home screen, the page fills the screen to its corners;
    # the site's style keeps its content inside the safe area.
    "@VIEWPORT@": "width=device-width, initial-scale=1, viewport-fit=cover",
    "@SITE_HEAD@": "".join(
        ['<link rel="manifest" href="%s">\n' % build_site.MANIFEST_NAME,
         '<link rel="icon" href="%s" type="image/png">\n' % build_site.TAB_ICON,
         '<link rel="apple-touch-icon" href="%s">\n' % build_site.APPLE_TOUCH_ICON,
         '<meta name="apple-mobile-web-app-title" content="%s">\n' % build_site.SHORT_NAME]
        + ['<meta name="theme-color" media="(prefers-color-scheme: %s)" content="%s">\n' % scheme
           for scheme in build_site.THEME_COLOURS]),
}


def csp_hash(text):
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return "'sha256-%s'" % base64.b64encode(digest).decode("ascii")


def bundle(esbuild, entry):
    """The script: `entry` and its imports as one script, readable (not
    minified), strict as the modules are, with no source map and no licence
    comments; the module names esbuild writes above each part are relative
    to the entry's folder, where it runs. None when esbuild fails."""
    done = subprocess.run([esbuild, os.path.basename(entry), "--bundle", "--format=iife", "--charset=utf8",
                           "--legal-comments=none", "--log-level=warning", "--banner:js=\"use strict\";"],
                          cwd=os.path.dirname(os.path.abspath(entry)), capture_output=True)
    if done.returncode != 0 or done.stderr:
        sys.stderr.write(done.stderr.decode("utf-8", "replace"))
        print("esbuild could not bundle %s" % entry)
        return None
    return done.stdout.decode("utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--template", required=True)
    parser.add_argument("--site", action="store_true", help="the site's index.html, not the one-file page")
    parser.add_argument("--style", required=True, action="append", help="a style sheet (more: one after another)")
    parser.add_argument("--esbuild", required=True)
    parser.add_argument("--entry", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    def read(path):
        with open(path, encoding="utf-8") as source:
            return source.read()

    style = "".join(read(path) for path in args.style)
    script = bundle(args.esbuild, args.entry)
    if script is None:
        return 1
    for name, text in (("style", style), ("script", script)):
        # The element would end early, and the hash no longer match.
        if "</" in text:
            print("%s holds '</', which would end its element" % name)
            return 1
    with open(args.module, "rb") as source:
        module = base64.encodebytes(source.read()).decode("ascii").strip()

    page = read(args.template)
    head = SITE_HEAD if args.site else PAGE_HEAD
    for key, value in list(head.items()) + [
            ("@SCRIPT_HASH@", csp_hash(script)), ("@STYLE_HASH@", csp_hash(style)),
            ("@STYLE@", style), ("@PROGRAM@", module), ("@SCRIPT@", script)]:
        if page.count(key) != 1:
            print("the template must hold %s once" % key)
            return 1
        page = page.replace(key, value)
    with open(args.output, "w", encoding="utf-8", newline="\n") as out:
        out.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
