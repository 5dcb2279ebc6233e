"""Which ctest entry runs which test: the one rule, so that no test goes
unrun. Each test belongs to one part, named by its `part` marker (the
closest: a case's, its function's, its module's) and "page" where it has
none, so a new test file runs without anyone listing it. An entry in
CMakeLists.txt here (add_page_test) names an engine and the parts it runs;
the part "browser" stands for every part but "node" (the tests that drive
no browser), and a test of the part "*" runs in every run that opened a
browser."""

import itertools
import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent
DEFAULT_PART = "page"
EVERY_BROWSER_PART = "browser"
NO_BROWSER_PART = "node"
IN_EVERY_RUN = "*"
# add_page_test(NAME COST ENGINE PART...) in CMakeLists.txt.
ENTRY = re.compile(r"^add_page_test\(([\w.]+)\s+\d+\s+(\w+)\s+([^)]*)\)", re.MULTILINE)


def ctest_entries(cmake_lists=HERE / "CMakeLists.txt"):
    """[(entry name, engine, its parts)] from the add_page_test calls."""
    return [(name, engine, parts.split()) for name, engine, parts in ENTRY.findall(cmake_lists.read_text())]


def part_of(marks):
    """The part of a test with `marks` (closest first)."""
    return next((mark.args[0] for mark in marks if mark.name == "part"), DEFAULT_PART)


def takes_part(given, part):
    """Whether a run given the parts `given` runs the tests of `part`."""
    return part in given or (EVERY_BROWSER_PART in given and part != NO_BROWSER_PART)


def needed(marks):
    """What a test with `marks` needs of its engine's driver: the names of
    its `needs` markers, and "devtools" for a `devtools` one."""
    return {mark.args[0] for mark in marks if mark.name == "needs"} | \
        ({"devtools"} if any(mark.name == "devtools" for mark in marks) else set())


def entries_running(marks, entries, abilities):
    """The entries that run a test with `marks`: those of its part whose
    engine's driver can do what it needs (`abilities`: an engine's name ->
    what its driver can do)."""
    part = part_of(marks)
    return [name for name, engine, parts in entries
            if (part == IN_EVERY_RUN or takes_part(parts, part)) and needed(marks) <= abilities(engine)
            and engine not in left_out(marks)]


def left_out(marks):
    """The engines a test with `marks` is kept out of (`not_in` markers),
    each with why."""
    return {mark.args[0]: mark.args[1] for mark in marks if mark.name == "not_in"}


class Case:
    """One case of a test function, as collection would make it: its name
    and its marks, the closest first."""

    def __init__(self, module, name, marks):
        self.module, self.originalname, self.marks = module, name, marks

    def iter_markers(self, name):
        return (mark for mark in self.marks if mark.name == name)


def cases(module):
    """Every case of every test function of `module`, each parametrize
    mark's values crossed with the others', with the marks of each value."""
    module_marks = getattr(module, "pytestmark", [])
    module_marks = module_marks if isinstance(module_marks, list) else [module_marks]
    module_marks = [getattr(mark, "mark", mark) for mark in module_marks]
    found = []
    for name, function in vars(module).items():
        if not (name.startswith("test_") and callable(function)):
            continue
        own = list(getattr(function, "pytestmark", []))
        value_marks = [[list(getattr(value, "marks", ())) for value in mark.args[1]]
                       for mark in own if mark.name == "parametrize"]
        for chosen in itertools.product(*value_marks):
            found.append(Case(module.__name__, name, [mark for marks in chosen for mark in marks] + own + module_marks))
    return found


def unrun(all_cases, entries, abilities):
    """A line for each test with cases that no entry runs."""
    lines = {}
    for case in all_cases:
        if not entries_running(case.marks, entries, abilities):
            line = "%s::%s (part %r, needing %s)" % (case.module, case.originalname, part_of(case.marks),
                                                     sorted(needed(case.marks)) or "nothing")
            lines[line] = lines.get(line, 0) + 1
    return ["%s: %d case(s) run in no ctest entry of CMakeLists.txt" % item for item in lines.items()]
