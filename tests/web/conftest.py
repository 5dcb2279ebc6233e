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
    group.addoption("--work-dir", help="where screenshots are kept (default: a temporary folder)")
    group.addoption("--forbid", action="append", default=[],
                    help="text that must not be in the page (a build path)")


def pytest_configure(config):
    config.addinivalue_line("markers", "wcag(*criteria, view): the WCAG 2.2 criteria the test holds in the "
                                       "view ('console', 'form'; '*' for both)")
    config.addinivalue_line("markers", "devtools(why): needs Chromium's DevTools protocol for `why`; skipped "
                                       "in the other engines")
    config.addinivalue_line("markers", "last: runs after every other test of the run (it judges the whole run)")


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


def every_test_module_collected(session):
    """Every test of the folder, collected afresh (the run at hand may
    have been given fewer modules): its items."""
    items = []
    for path in sorted(HERE.glob("test_*.py")):
        module = importlib.import_module(path.stem)
        for name, function in vars(module).items():
            if name.startswith("test_") and callable(function):
                items.append(_Marked(name, function, module))
    return items


class _Marked:
    """A test function's name and markers, as a collected item gives them."""

    def __init__(self, name, function, module):
        self.originalname = name
        module_marks = getattr(module, "pytestmark", [])
        module_marks = module_marks if isinstance(module_marks, list) else [module_marks]
        self.marks = list(getattr(function, "pytestmark", [])) + [getattr(mark, "mark", mark) for mark in module_marks]

    def iter_markers(self, name):
        return (mark for mark in self.marks if mark.name == name)


@pytest.hookimpl(tryfirst=True)
def pytest_collection_modifyitems(session, config, items):
    """Fails the collection when the WCAG map from the markers leaves a
    criterion in a view held by neither a test nor a reason; then puts the
    tests marked `last` at the end."""
    problems = wcag.map_problems(held_criteria(every_test_module_collected(session)))
    if problems:
        raise pytest.UsageError("the WCAG map from the tests' markers:\n  " + "\n  ".join(problems))
    items.sort(key=lambda item: item.get_closest_marker("last") is not None)


def pytest_runtest_setup(item):
    marker = item.get_closest_marker("devtools")
    if marker is not None and item.config.getoption("--engine") != "chromium":
        pytest.skip("needs Chromium's DevTools protocol (%s); this run's engine is %s"
                    % (marker.args[0], item.config.getoption("--engine")))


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
