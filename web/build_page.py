#!/usr/bin/env python3
"""Builds the one-file page: the template with its style, its script and the
module (base64) put in, and the Content-Security-Policy hashes of exactly
that style and that script. The script is the ES module ENTRY and all it
imports, bundled by esbuild into one classic script (an immediately invoked
function, so that the modules' names stay out of the page's global scope).
The output depends on these inputs alone (no date, no path: esbuild runs in
the entry's folder and names the modules relative to it), so every build of
the same sources gives the same bytes, wherever they are.

  build_page.py --template T --style CSS --esbuild ESBUILD --entry main.js
                --module tradecalc.wasm --output tradecalc.html
"""

import argparse
import base64
import hashlib
import os
import subprocess
import sys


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
    parser.add_argument("--style", required=True)
    parser.add_argument("--esbuild", required=True)
    parser.add_argument("--entry", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    def read(path):
        with open(path, encoding="utf-8") as source:
            return source.read()

    style = read(args.style)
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
    for key, value in (("@SCRIPT_HASH@", csp_hash(script)), ("@STYLE_HASH@", csp_hash(style)),
                       ("@STYLE@", style), ("@PROGRAM@", module), ("@SCRIPT@", script)):
        if page.count(key) != 1:
            print("the template must hold %s once" % key)
            return 1
        page = page.replace(key, value)
    with open(args.output, "w", encoding="utf-8", newline="\n") as out:
        out.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
