#!/usr/bin/env python3
"""Builds the site: a folder any static host serves as it stands, holding
the site's page (index.html, from build_page.py --site), its web app
manifest, its icons (draw_icons.py) and its service worker (sw.js.in with
the list of the other files and their hashes put in, and a version mark
made of those: the same files give the same worker, and any change to one
gives a new one, which is how a browser finds a new version). The output
depends on these inputs alone. Files in the folder that are not the site's
are deleted, so a file the site no longer has does not stay on a host.

  build_site.py --page index.html --worker sw.js.in --output DIR
"""

import argparse
import hashlib
import json
import pathlib
import shutil
import sys

import draw_icons

MANIFEST_NAME = "manifest.webmanifest"
WORKER_NAME = "sw.js"
# The name a launcher shows under the icon: Android's from the manifest,
# iOS's from the page's head.
SHORT_NAME = "交易计算器"
# The page's background in each scheme, as Chromium draws the system colour
# Canvas the page is painted with (tradecalc.css): the browser's bar and
# the home screen's splash take it. The manifest holds one, the light one.
THEME_COLOURS = (("light", "#ffffff"), ("dark", "#121212"))
# The icons the page's head names, by their names in draw_icons.ICONS: the
# tab's, and iOS's home screen's.
TAB_ICON = "icon-192.png"
APPLE_TOUCH_ICON = "apple-touch-icon.png"
# The icons the manifest names, and for what: a maskable one is cut to the
# launcher's shape, its sign inside the safe zone.
MANIFEST_ICONS = (("icon-192.png", "any"), ("icon-512.png", "any"), ("icon-maskable-512.png", "maskable"))


def manifest():
    """The web app manifest's text. Every address in it is relative to the
    folder, so the site works under a sub-path as at a host's root (its
    id is left to default to the start, the folder: an id is read against
    the origin alone); the names are Chinese, the long one with the
    program's own name beside it (a launcher shows the short one under the
    icon)."""
    sizes = {name: size for name, size, _ in draw_icons.ICONS}
    fields = {
        "name": "股票交易计算器 (tradecalc)",
        "short_name": SHORT_NAME,
        "description": "上海或深圳一笔股票交易的买入投入资金、卖出获得资金和利润; 离线运行 "
                       "(a calculator for one share trade in Shanghai or Shenzhen; runs offline)",
        "lang": "zh-CN",
        "dir": "ltr",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "theme_color": dict(THEME_COLOURS)["light"],
        "background_color": dict(THEME_COLOURS)["light"],
        "icons": [{"src": name, "sizes": "%dx%d" % (sizes[name], sizes[name]), "type": "image/png",
                   "purpose": purpose} for name, purpose in MANIFEST_ICONS],
    }
    return json.dumps(fields, ensure_ascii=False, indent=2) + "\n"


def site_files():
    """The names of the site's files the worker keeps: all but itself."""
    return ["index.html", MANIFEST_NAME] + [name for name, _, _ in draw_icons.ICONS]


def worker(template, folder):
    """The service worker's text: `template` with the site's files in
    `folder` and their SHA-256, and the version mark of them all."""
    files = {name: hashlib.sha256((folder / name).read_bytes()).hexdigest() for name in sorted(site_files())}
    listed = json.dumps(files, indent=2)
    version = hashlib.sha256(listed.encode("ascii")).hexdigest()[:16]
    text = template
    for key, value in (("@FILES@", listed), ("@VERSION@", version)):
        if text.count(key) != 1:
            raise SystemExit("the worker's template must hold %s once" % key)
        text = text.replace(key, value)
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="the site's page, from build_page.py --site")
    parser.add_argument("--worker", required=True, help="sw.js.in")
    parser.add_argument("--output", required=True, help="the site's folder")
    args = parser.parse_args()
    folder = pathlib.Path(args.output)
    folder.mkdir(parents=True, exist_ok=True)

    shutil.copyfile(args.page, folder / "index.html")
    draw_icons.main(["--output", str(folder)])
    (folder / MANIFEST_NAME).write_text(manifest(), encoding="utf-8", newline="\n")
    template = pathlib.Path(args.worker).read_text(encoding="utf-8")
    (folder / WORKER_NAME).write_text(worker(template, folder), encoding="utf-8", newline="\n")
    for path in folder.iterdir():
        if path.name not in site_files() + [WORKER_NAME]:
            if path.is_dir():
                shutil.rmtree(path)
            else:
                path.unlink()
    return 0


if __name__ == "__main__":
    sys.exit(main())
