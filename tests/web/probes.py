"""The JavaScript the tests run in the page, from probes/: each file a
function's body, run with its `arguments`, giving its value (a promise's
awaited). A probe that uses a helper's function names it in a line of its
own, "// uses: NAME" (probes/NAME.js, which defines that one function and
nothing else), and gets it put before its body; no probe reads what
another left in the page, but the policy's violations, which
policy_violations.js keeps for left_behind.js."""

import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent
USES = re.compile(r"^// uses: (\w+)$", re.MULTILINE)


def probe(*names):
    """The probes probes/`names`.js one after the other, each after the
    helpers it names, no helper twice."""
    order = []

    def add(name):
        for helper in USES.findall(_text(name)):
            add(helper)
        if name not in order:
            order.append(name)
    for name in names:
        add(name)
    return "".join(_text(name) for name in order)


def _text(name):
    return (HERE / "probes" / (name + ".js")).read_text(encoding="utf-8")
