"""The page's tests as one pytest suite: its options, the fixtures every
test module takes (the built page, the native program, the browser), its
markers, and the WCAG map put together from the markers at collection.

    /usr/bin/python3 -m pytest tests/web --page build-wasm/web/tradecalc.html \
        --reference build-dev/tradecalc [--engine chromium|webkit|firefox] \
        [--axe tests/web/node_modules/axe-core/axe.min.js] [--work-dir DIR]
"""

import importlib
import pathlib
import sys
import tempfile
import time

import pytest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "cross"))
sys.path.insert(0, str(HERE.parent / "e2e"))

import browsers  # noqa: E402
import entries  # noqa: E402
import native  # noqa: E402
import wcag  # noqa: E402


def pytest_addoption(parser):
    group = parser.getgroup("tradecalc's page")
    group.addoption("--page", help="the built page, tradecalc.html")
    group.addoption("--module", help="the built program, tradecalc.wasm (for the WASI runner under Node)")
    group.addoption("--page-module", help="the page's own copy of it, tradecalc-page.wasm, built with Asyncify")
    group.addoption("--reference", help="a native build's tradecalc: the oracle")
    group.addoption("--engine", default="chromium", choices=sorted(browsers.ENGINES),
                    help="the browser engine to run the page's tests in (default chromium)")
    group.addoption("--axe", default=str(HERE / "node_modules" / "axe-core" / "axe.min.js"),
                    help="axe-core's axe.min.js (npm ci in tests/web)")
    group.addoption("--site", help="the built site's folder (default: site beside the page, as the wasm build "
                                   "writes them)")
    group.addoption("--work-dir", help="where screenshots are kept (default: a temporary folder)")
    group.addoption("--part", action="append", default=[],
                    help="run only the tests of this part (entries.py); again for more")
    group.addoption("--forbid", action="append", default=[],
                    help="text that must not be in the page (a build path)")


def pytest_configure(config):
    config.addinivalue_line("markers", "wcag(*criteria, view): the WCAG 2.2 criteria the test holds in the "
                                       "view ('console', 'form'; '*' for both)")
    config.addinivalue_line("markers", "needs(ability, why): needs what only some engines' drivers can do "
                                       "(driver.py's abilities) for `why`; skipped in the others")
    config.addinivalue_line("markers", "not_in(engine, why): skipped in `engine`, for what its driver or "
                                       "browser does otherwise, said in `why`")
    config.addinivalue_line("markers", "devtools(why): needs Chromium's DevTools protocol for `why`; skipped "
                                       "in the other engines")
    config.addinivalue_line("markers", "part(name): the part of the tests, which picks the ctest entries that "
                                       "run it (entries.py); 'page' where none is given")
    config.addinivalue_line("markers", "last: runs after every other test of the run (it judges the whole run)")


# The fixtures that open a browser.
BROWSER_FIXTURES = {"browser", "chromium"}


# ---- The WCAG map ----------------------------------------------------------------------

def held_criteria(items):
    """(criterion, view) -> the tests marked as holding it, from `items`."""
    held = {}
    for item in items:
        for marker in item.iter_markers("wcag"):
            view = marker.kwargs.get("view", "*")
            for number in marker.args:
                for one in (wcag.VIEWS if view == "*" else (view,)):
                    tests = held.setdefault((number, one), [])
                    if item.originalname not in tests:
                        tests.append(item.originalname)
    return held


def every_case():
    """Every case of every test module of the folder (the run at hand may
    have been given fewer), as entries.Case."""
    return [case for path in sorted(HERE.glob("test_*.py"))
            for case in entries.cases(importlib.import_module(path.stem))]


@pytest.hookimpl(tryfirst=True)
def pytest_collection_modifyitems(session, config, items):
    """Fails the collection when a test of the folder would run in no ctest
    entry, or when the WCAG map from the markers of the tests the entries
    run leaves a criterion in a view held by neither a test nor a reason.
    Then keeps the tests of the parts given by --part, and puts the tests
    marked `last` at the end."""
    ctest = entries.ctest_entries()
    cases = every_case()
    unrun = entries.unrun(cases, ctest, engine_abilities)
    if unrun:
        raise pytest.UsageError("tests that CI would not run (tests/web/README.md says how a test gets its "
                                "entry):\n  " + "\n  ".join(unrun))
    problems = wcag.map_problems(held_criteria(
        [case for case in cases if entries.entries_running(case.marks, ctest, engine_abilities)]))
    if problems:
        raise pytest.UsageError("the WCAG map from the tests' markers:\n  " + "\n  ".join(problems))
    given = config.getoption("--part")
    if given:
        keep_parts(config, items, given)
    items.sort(key=lambda item: item.get_closest_marker("last") is not None)


def keep_parts(config, items, given):
    """Deselects the items of parts not `given`; those of the part run in
    every run stay where some other item kept opens a browser."""
    def part(item):
        return entries.part_of(list(item.iter_markers()))
    kept = [item for item in items if part(item) != entries.IN_EVERY_RUN and entries.takes_part(given, part(item))]
    if any(BROWSER_FIXTURES & set(item.fixturenames) for item in kept):
        kept += [item for item in items if part(item) == entries.IN_EVERY_RUN]
    left = [item for item in items if item not in kept]
    if left:
        config.hook.pytest_deselected(items=left)
    items[:] = [item for item in items if item in kept]


def engine_abilities(engine):
    """What the driver of the engine named `engine` can do (driver.py)."""
    return browsers.ENGINES[engine].abilities


def pytest_runtest_setup(item):
    engine = item.config.getoption("--engine")
    why_not = entries.left_out(list(item.iter_markers())).get(engine)
    if why_not is not None:
        pytest.skip("not in %s: %s" % (engine, why_not))
    lacking = entries.needed(list(item.iter_markers())) - engine_abilities(engine)
    if lacking:
        why = "; ".join(mark.args[-1] for mark in item.iter_markers() if mark.name in ("needs", "devtools"))
        pytest.skip("needs %s (%s), which %s's driver lacks" % (" and ".join(sorted(lacking)), why, engine))


# ---- Fixtures ------------------------------------------------------------------------

def _required(config, option):
    value = config.getoption(option)
    if not value:
        pytest.fail("give %s: see tests/web/README.md" % option, pytrace=False)
    return value


@pytest.fixture(scope="session")
def page_path(pytestconfig):
    return pathlib.Path(_required(pytestconfig, "--page")).resolve()


@pytest.fixture(scope="session")
def page_url(page_path):
    """The built page's address, opened from disk as a person opens it."""
    return page_path.as_uri()


@pytest.fixture(scope="session")
def site_folder(pytestconfig, page_path):
    """The built site's folder, to be served (site_server.py)."""
    given = pytestconfig.getoption("--site")
    folder = pathlib.Path(given).resolve() if given else page_path.parent / "site"
    if not (folder / "index.html").is_file():
        pytest.fail("no site at %s: build the wasm preset, or give --site" % folder, pytrace=False)
    return folder


@pytest.fixture(scope="session")
def native_program(pytestconfig):
    """The native program: the oracle for everything the page shows."""
    return native.Native(_required(pytestconfig, "--reference"))


@pytest.fixture(scope="session")
def example_answers(native_program):
    """The native program's three lines for the worked example."""
    from facts import FORM_EXAMPLE
    return native_program.answers([FORM_EXAMPLE])[0]


@pytest.fixture(scope="session")
def work_dir(pytestconfig):
    """Where screenshots are kept, for a person to look at."""
    given = pytestconfig.getoption("--work-dir")
    path = pathlib.Path(given) if given else pathlib.Path(tempfile.mkdtemp(prefix="tradecalc-page-"))
    path.mkdir(parents=True, exist_ok=True)
    return path


@pytest.fixture(scope="session")
def axe_source(pytestconfig):
    """axe-core's script; a failure where `npm ci` has not installed it."""
    path = pathlib.Path(pytestconfig.getoption("--axe"))
    if not path.is_file():
        pytest.fail("no axe-core at %s: run `npm ci` in tests/web" % path, pytrace=False)
    return path.read_text(encoding="utf-8")


@pytest.fixture(scope="session")
def browser(pytestconfig):
    """The engine of --engine, started once for the whole run; a test that
    finds it missing fails, naming the package to install."""
    name = pytestconfig.getoption("--engine")
    started = time.monotonic()
    try:
        engine = browsers.ENGINES[name]()
    except browsers.EngineMissing as error:
        pytest.fail("%s: %s" % (name, error), pytrace=False)
    print("\n%s, started in %.1f s" % (engine.version(), time.monotonic() - started))
    yield engine
    engine.quit()


@pytest.fixture
def chromium(browser, request):
    """The browser, which is Chromium: for a test marked devtools."""
    assert request.node.get_closest_marker("devtools") is not None, "a test taking chromium is marked devtools"
    return browser


@pytest.fixture
def report(capsys):
    """Prints a figure to read (a time, where screenshots went) past pytest's capture."""
    def say(text):
        with capsys.disabled():
            print("\n     " + text)
    return say
