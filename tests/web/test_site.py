"""The site (the wasm build's web/site) as a static host serves it and a
phone keeps it: installable in Chromium, at a host's root and under a
sub-path, with icons of the sizes it says; working with the server stopped
after a first visit, in every engine; a new version on the host taken
whole by the second visit, a half-uploaded one not at all, and one stored
copy left; nothing requested but the site's own files, and nothing while a
person types; a policy that allows those alone; colours that match the
page; the page clear of a phone's notch and home indicator.

Each test starts a browser of its own (browsers.started): a fresh profile,
with no worker and no store that another test left.
"""

import base64
import hashlib
import json
import pathlib
import re
import shutil
import sys
import urllib.error
import urllib.request

import pytest

import browsers
from facts import FORM_EXAMPLE, WORKED_EXAMPLE
from keys import BACKSPACE, END
from probes import probe
from screen_pixels import decode_png
from site_server import PLACES, SiteServer
from waiting import until

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "web"))
import build_site  # noqa: E402
import draw_icons  # noqa: E402

pytestmark = pytest.mark.part("site")

# What the site's policy adds to the one-file page's, and nothing more (the
# rule: as tight as the manifest, the worker and the icons allow).
SITE_DIRECTIVES = {"manifest-src": ["'self'"], "worker-src": ["'self'"], "img-src": ["'self'"]}
# The maskable icon's safe zone: the middle circle of 40% of its width in
# radius, which every launcher's mask leaves whole.
SAFE_ZONE = 0.4
# A phone's screen, upright and sideways, with what covers its edges (an
# iPhone's notch, status bar and home indicator), in CSS px.
PHONES = [("upright", 390, 844, {"top": 47, "bottom": 34, "left": 0, "right": 0}),
          ("sideways", 844, 390, {"top": 0, "bottom": 21, "left": 47, "right": 47})]
# The site's heading, and the new version's, which the update test builds.
HEADING = "<h1>tradecalc</h1>"
NEW_HEADING = "<h1>tradecalc (new)</h1>"


@pytest.fixture
def fresh(pytestconfig):
    """A browser of --engine started for the test alone."""
    with browsers.started(pytestconfig.getoption("--engine")) as browser:
        yield browser


def serving(folder, place="root"):
    """The site in `folder` served at the place named (PLACES), for a `with`."""
    return SiteServer(folder, PLACES[place])


def fetched(url):
    with urllib.request.urlopen(url, timeout=30) as response:
        return response.read()


def visit_and_keep(browser, url):
    """Opens the site and waits until its worker has it: a worker is
    active once it is installed, its store whole."""
    browser.open(url)
    browser.wait("return !!navigator.serviceWorker && navigator.serviceWorker.getRegistration()"
                 ".then((registration) => !!registration && !!registration.active"
                 " && registration.active.state === 'activated')", "no service worker kept the site")


def stores(browser):
    return json.loads(browser.script(probe("site_stores")))


def store_of(folder, url):
    """What the site's one store must hold for the site in `folder` served
    at `url`: each of its files but the worker, by address, with its hash."""
    return {url + name: hashlib.sha256((folder / name).read_bytes()).hexdigest() for name in build_site.site_files()}


def heading(browser):
    return browser.script("return document.querySelector('h1').outerHTML")


def new_version(folder, into):
    """Another build of the site in `folder`, as a change to the sources
    gives: its page's heading changed, its worker made again from the
    files (build_site.worker)."""
    shutil.copytree(folder, into)
    page = (folder / "index.html").read_text(encoding="utf-8")
    assert page.count(HEADING) == 1, "the site's page has no heading %s" % HEADING
    (into / "index.html").write_text(page.replace(HEADING, NEW_HEADING), encoding="utf-8", newline="\n")
    (into / build_site.WORKER_NAME).write_text(build_site.worker(worker_template(), into), encoding="utf-8",
                                               newline="\n")
    return into


def worker_template():
    return (pathlib.Path(build_site.__file__).parent / "sw.js.in").read_text(encoding="utf-8")


def version_mark(worker):
    """The version mark the worker's text `worker` holds."""
    return re.search(r'const VERSION = "(\w+)"', worker).group(1)


def built_mark(folder):
    return version_mark((folder / build_site.WORKER_NAME).read_text(encoding="utf-8"))


def png_image(data):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGB or RGBA PNG;
    None for any other."""
    try:
        rows = decode_png(data, alpha=True)
    except ValueError:
        return None
    return len(rows[0]), len(rows), rows


def ink_outside_safe_zone(image):
    """How many pixels of a maskable icon differ from its corner's colour
    beyond its safe zone (a pixel's width of slack for the edge's ramp)."""
    width, height, rows = image
    ground = rows[0][0]
    radius = SAFE_ZONE * width + 1
    return sum(1 for y in range(height) for x in range(width)
               if rows[y][x] != ground
               and (x + 0.5 - width / 2) ** 2 + (y + 0.5 - height / 2) ** 2 > radius ** 2)


def has_chinese(text):
    return any("\u4e00" <= character <= "\u9fff" for character in text)


@pytest.mark.devtools("Page.getInstallabilityErrors and Page.getAppManifest")
@pytest.mark.parametrize("place", sorted(PLACES))
def test_installable(fresh, site_folder, place):
    """Chromium finds the site installable, at the root and under a
    sub-path, its manifest without error or warning, its start and scope
    the site's folder, standalone; the names Chinese, the long one with
    the program's name; every icon it names a PNG of the size it says, a
    maskable one with its sign inside the safe zone; the icon iOS's home
    screen takes 180 px and opaque (iOS puts black behind transparency),
    and its title Chinese."""
    problems = []
    with serving(site_folder, place) as server:
        visit_and_keep(fresh, server.url)
        errors = fresh.cdp("Page.getInstallabilityErrors")["installabilityErrors"]
        found = fresh.cdp("Page.getAppManifest")
        manifest = json.loads(fetched(server.url + build_site.MANIFEST_NAME))
        icons = {icon["src"]: fetched(server.url + icon["src"]) for icon in manifest["icons"]}
        apple_href, apple_title = fresh.script(
            "return [document.querySelector('link[rel=apple-touch-icon]').getAttribute('href'), "
            "document.querySelector('meta[name=apple-mobile-web-app-title]').content]")
        apple = png_image(fetched(server.url + apple_href))
    if errors:
        problems.append("installability errors: %r" % errors)
    if found["errors"] or found["url"] != server.url + build_site.MANIFEST_NAME:
        problems.append("the manifest at %r: %r" % (found["url"], found["errors"]))
    parsed = found.get("manifest", {})
    for key, expected in (("startUrl", server.url), ("scope", server.url), ("id", server.url),
                          ("display", "kStandalone")):
        if parsed.get(key) != expected:
            problems.append("the manifest's %s is %r, not %r" % (key, parsed.get(key), expected))
    if not (has_chinese(manifest["name"]) and "tradecalc" in manifest["name"] and has_chinese(manifest["short_name"])
            and manifest["lang"] == "zh-CN"):
        problems.append("the manifest's names and language: %r %r %r" % (
            manifest["name"], manifest["short_name"], manifest["lang"]))
    purposes = {}
    for icon in manifest["icons"]:
        image = png_image(icons[icon["src"]])
        if image is None or "%dx%d" % image[:2] != icon["sizes"]:
            problems.append("%s is %s, not a PNG of %s" % (icon["src"], image and image[:2], icon["sizes"]))
            continue
        purposes.setdefault(icon["purpose"], set()).add(icon["sizes"])
        if icon["purpose"] == "maskable" and ink_outside_safe_zone(image):
            problems.append("%s has %d pixels of its sign outside the safe zone" % (
                icon["src"], ink_outside_safe_zone(image)))
    if purposes.get("any") != {"192x192", "512x512"} or not purposes.get("maskable"):
        problems.append("the icons by purpose: %r" % purposes)
    if apple is None or apple[:2] != (180, 180) or any(pixel[3] != 255 for row in apple[2] for pixel in row):
        problems.append("the apple-touch-icon is not an opaque PNG of 180 px: %r" % (apple and apple[:2]))
    if not has_chinese(apple_title):
        problems.append("iOS's home screen title is %r" % apple_title)
    assert not problems, "\n".join(problems)


@pytest.mark.parametrize("place", sorted(PLACES))
def test_offline(fresh, site_folder, place, native_program, example_answers):
    """After a first visit, with the server stopped, the site opens and
    works in both views: the console shows what a GBK console shows for
    the worked example, and the form the native program's lines; every
    one of its files is kept, in one store, and its icons show."""
    with serving(site_folder, place) as server:
        visit_and_keep(fresh, server.url)
        server.stop()
        with pytest.raises(urllib.error.URLError):
            fetched(server.url)
        fresh.open(server.url)
        kept = list(stores(fresh).values())
        icons = {server.url + name: [size, size] for name, size, _ in draw_icons.ICONS}
        shown = json.loads(fresh.script(probe("images_shown"), sorted(icons)))
        fresh.type_lines(WORKED_EXAMPLE)
        problems = fresh.screen_problems(native_program.screen(WORKED_EXAMPLE)[0])
        state = fresh.open_form(server.url)
    if state["result"] != example_answers or tuple(state["fields"]) != FORM_EXAMPLE[1:]:
        problems.append("offline, the form shows %r for %r, not %r" % (state["result"], state["fields"], example_answers))
    if kept != [store_of(site_folder, server.url)]:
        problems.append("offline, the stores hold %r, not each of the site's files" % kept)
    if shown != icons:
        problems.append("offline, the icons show as %r, not %r" % (shown, icons))
    assert not problems, "\n".join(problems)


def test_worker_is_its_files(site_folder, tmp_path):
    """The same files give the same worker, byte for byte; a change to any
    one of them gives another version mark (a new worker, which is how a
    browser finds a new version)."""
    assert build_site.worker(worker_template(), site_folder) == (site_folder / build_site.WORKER_NAME).read_text(), \
        "the worker made again from the built site's files differs from the built one"
    marks = {built_mark(site_folder)}
    for name in build_site.site_files():
        changed = tmp_path / name
        shutil.copytree(site_folder, changed)
        with open(changed / name, "ab") as file:
            file.write(b"\n")
        marks.add(version_mark(build_site.worker(worker_template(), changed)))
    assert len(marks) == len(build_site.site_files()) + 1, "a change to one file left the version mark as it was"


def test_update(fresh, site_folder, tmp_path):
    """A new version on the host: while half uploaded (its worker beside
    the old files, or its page beside the old worker) nothing changes,
    the old version shown and kept whole in the old version's store (its
    name holds the version mark); once all
    there, the first visit shows one version or the other whole, and by
    the second the new one shows, its store the only one, holding exactly
    its files."""
    new = new_version(site_folder, tmp_path / "new")
    half = tmp_path / "half"
    shutil.copytree(site_folder, half)
    shutil.copyfile(new / build_site.WORKER_NAME, half / build_site.WORKER_NAME)
    page_first = tmp_path / "page-first"
    shutil.copytree(site_folder, page_first)
    shutil.copyfile(new / "index.html", page_first / "index.html")
    assert built_mark(new) != built_mark(site_folder)
    problems = []
    with serving(site_folder) as server:
        old_store, new_store = store_of(site_folder, server.url), store_of(new, server.url)
        visit_and_keep(fresh, server.url)

        server.replace(page_first)
        fresh.open(server.url)
        assert heading(fresh) == HEADING and list(stores(fresh).values()) == [old_store], \
            "the new page beside the old worker: the heading %s, the stores %r" % (heading(fresh), stores(fresh))

        server.replace(half)
        server.taken()
        fresh.open(server.url)
        outcome = fresh.script(probe("site_update"))
        tried = ("GET", "/index.html") in server.taken()
        kept = stores(fresh)
        assert outcome in ("redundant", "none") and tried and list(kept.values()) == [old_store] \
            and list(kept)[0].endswith(" " + built_mark(site_folder)) and heading(fresh) == HEADING, \
            "half uploaded: the new worker %s (its files %s), the stores %r, the heading %s" % (
                outcome, "fetched" if tried else "not fetched", kept, heading(fresh))

        server.replace(new)
        fresh.open(server.url)
        if heading(fresh) not in (HEADING, NEW_HEADING):
            problems.append("the first visit after the upload shows %s" % heading(fresh))
        until(lambda: (list(stores(fresh).values()), json.loads(fresh.script(probe("site_worker")))["active"]),
              lambda seen: seen == ([new_store], "activated"),
              "the first visit after the upload did not keep the new version alone")
        fresh.open(server.url)
        state = fresh.open_form(server.url)
        if heading(fresh) != NEW_HEADING or list(stores(fresh).values()) != [new_store] or not state["result"]:
            problems.append("the second visit shows %s, answers %r, the stores %r" % (
                heading(fresh), state["result"], stores(fresh)))
    assert not problems, "\n".join(problems)


def test_requests(fresh, site_folder):
    """Under a sub-path, the first visit asks the host for the site's own
    files alone, by GET with nothing after their names; typing the worked
    example into the console and a price into the form asks for nothing
    (but perhaps the browser's own look for a new worker); and the engine
    sees no request beyond the site's files either, nor one the policy
    stopped."""
    with serving(site_folder, "sub-path") as server:
        folder = "/" + PLACES["sub-path"] + "/"
        own = {folder} | {folder + path.name for path in site_folder.iterdir()}
        visit_and_keep(fresh, server.url)
        first = server.taken()
        fresh.type_lines(WORKED_EXAMPLE)
        fresh.click("#show-form")
        fresh.form_settle()
        fresh.click("#buy")
        fresh.keys(END + BACKSPACE * 4 + "6.99")
        typed_state = fresh.form_settle()
        while_typing = [request for request in server.taken() if request != ("GET", folder + build_site.WORKER_NAME)]
        requests, violations = fresh.seen()
    problems = []
    if not first or any(method != "GET" or path not in own for method, path in first):
        problems.append("the first visit asked for %r" % first)
    if while_typing:
        problems.append("while typing the host was asked for %r" % while_typing)
    if typed_state["fields"][0] != "6.99" or not typed_state["result"]:
        problems.append("the form did not take the price typed: %r" % typed_state)
    others = [url for url in requests if url.split("#")[0] not in {server.url[:-len(folder)] + path for path in own}]
    if others:
        problems.append("the engine saw requests beyond the site's files: %r" % others)
    # A request the policy stopped was still one the page tried to make.
    if violations:
        problems.append("the policy stopped what the page tried: %r" % violations)
    assert not problems, "\n".join(problems)


# A page of the host beside the site, in its folder, and the same host's
# addresses the worker must leave alone: that page, and the site's page
# asked for with a query (a host may answer it otherwise).
NEIGHBOUR = ("neighbour.html", "<!DOCTYPE html><title>neighbour</title><p id=neighbour>a page beside the site")
NOT_THE_SITE = ["neighbour.html", "index.html?q=1"]


def answered(browser, url):
    """What a page opened at `url` shows (its body's text), or None where
    the engine's driver reports that it could not load it."""
    try:
        browser.load(url)
        return browser.script("return document.body ? document.body.innerText : ''")
    except Exception:  # noqa: BLE001 - each driver's own error for a page that did not load
        return None


def test_worker_leaves_other_files(fresh, site_folder):
    """The worker answers for the site's own files alone: a page of the host
    beside the site, and the site's page with a query, are the host's
    answers while it serves, and with the server stopped they are not the
    site (whatever error page the browser shows)."""
    problems = []
    with serving(site_folder, "sub-path") as server:
        (server.folder / NEIGHBOUR[0]).write_text(NEIGHBOUR[1], encoding="utf-8")
        visit_and_keep(fresh, server.url)
        shown = answered(fresh, server.url + NOT_THE_SITE[0])
        if shown is None or "a page beside the site" not in shown:
            problems.append("online, %s shows %r" % (NOT_THE_SITE[0], shown))
        server.stop()
        for name in NOT_THE_SITE:
            shown = answered(fresh, server.url + name)
            if shown is not None and ("tradecalc" in shown or "a page beside the site" in shown):
                problems.append("offline, %s shows %r: the worker answered it" % (name, shown[:80]))
    assert not problems, "\n".join(problems)


def directives(policy):
    return {part.split()[0]: part.split()[1:] for part in policy.split(";") if part.strip()}


def test_policy(fresh, site_folder, page_path):
    """The site's Content-Security-Policy is the one-file page's (its
    hashes those of the site's own script and style) with the three
    directives its manifest, worker and icons need, each 'self' alone; a
    visit keeps the worker with no violation of it and no error."""
    page_policy = directives(re.search(r'http-equiv="Content-Security-Policy" content="([^"]*)"',
                                       page_path.read_text(encoding="utf-8")).group(1))
    site_page = (site_folder / "index.html").read_text(encoding="utf-8")
    with serving(site_folder) as server:
        visit_and_keep(fresh, server.url)
        policy, font, _ = fresh.script(probe("policy_and_style"))
        _, violations = fresh.seen()
        errors = fresh.errors()
    site = directives(policy)
    problems = []
    for name, words in page_policy.items():
        if [word for word in site.get(name, []) if not word.startswith("'sha256-")] != \
                [word for word in words if not word.startswith("'sha256-")]:
            problems.append("%s is %r in the site, %r in the page" % (name, site.get(name), words))
    added = {name: words for name, words in site.items() if name not in page_policy}
    if added != SITE_DIRECTIVES:
        problems.append("the site's policy adds %r, not %r" % (added, SITE_DIRECTIVES))
    for name, element in (("script-src", r"<script>(.*?)</script>"), ("style-src", r"<style>(.*?)</style>")):
        text = re.findall(element, site_page, re.S)[-1]
        digest = "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode()).digest()).decode()
        if digest not in site.get(name, []):
            problems.append("%s does not hold the hash of the site's own %s" % (name, name.split("-")[0]))
    if "monospace" not in font:
        problems.append("the site's style is not applied")
    if violations or errors:
        problems.append("violations %r, errors %r" % (violations, errors))
    assert not problems, "\n".join(problems)


def rgb(hex_colour):
    return "rgb(%d, %d, %d)" % tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


@pytest.mark.devtools("the colour schemes emulated")
def test_colours_match_the_page(fresh, site_folder):
    """In each colour scheme, the browser's bar takes the colour the page is
    painted with (the theme-color meant for the scheme); the manifest's
    colours (for the splash and the bar before the page paints) are the
    light scheme's."""
    problems = []
    with serving(site_folder) as server:
        fresh.open(server.url)
        for scheme in ("light", "dark"):
            with fresh.emulated_media(prefers_color_scheme=scheme):
                painted, themes = fresh.script(
                    "return [getComputedStyle(document.body).backgroundColor, [...document.querySelectorAll("
                    "'meta[name=theme-color]')].filter((meta) => matchMedia(meta.media).matches).map((m) => m.content)]")
            if [rgb(theme) for theme in themes] != [painted]:
                problems.append("%s: the page is painted %s, its theme-color %r" % (scheme, painted, themes))
            if scheme == "light":
                light = painted
        manifest = json.loads(fetched(server.url + build_site.MANIFEST_NAME))
    for key in ("theme_color", "background_color"):
        if rgb(manifest[key]) != light:
            problems.append("the manifest's %s %s, the light page %s" % (key, manifest[key], light))
    assert not problems, "\n".join(problems)


@pytest.mark.devtools("a phone's safe area emulated (Emulation.setSafeAreaInsetsOverride)")
@pytest.mark.parametrize("view", ["console", "form"])
@pytest.mark.parametrize("phone", [phone[0] for phone in PHONES])
def test_clear_of_the_notch(fresh, site_folder, phone, view):
    """On a phone whose notch, status bar and home indicator cover the
    screen's edges (the site fills the screen, viewport-fit=cover), no
    text or control of either view lies under them, at the top of the
    page or scrolled to its end."""
    _, width, height, insets = next(one for one in PHONES if one[0] == phone)
    with serving(site_folder) as server, fresh.viewport(width, height, phone=True):
        fresh.cdp("Emulation.setSafeAreaInsetsOverride", insets=insets)
        if view == "form":
            fresh.open_form(server.url)
        else:
            fresh.open(server.url)
        covered = fresh.script(probe("under_the_edges"), insets)
    assert not covered, "under a phone's edges (%r): %r" % (insets, covered)
