"""The console view as the tests see it: the page's transcript, its line
and its status, read and typed into. A part of every engine's Browser,
on the script and keys its driver gives."""

from facts import CANNOT_RUN
from keys import ENTER
from probes import probe


class ConsolePage:
    """The console view of the page open in the browser."""

    def settle(self):
        """Waits until every line sent has its output on screen."""
        self.wait("return document.getElementById('transcript').getAttribute('aria-busy') === 'false'",
                  "the page did not settle")

    def type(self, keys):
        """`keys` pressed where the focus is, then the page settled."""
        self.keys(keys)
        self.settle()

    def type_lines(self, lines):
        """Each of `lines` typed and sent by Enter where the focus is, the
        page settled after each."""
        for line in lines:
            self.type(line + ENTER)

    def status(self):
        """The console's status line, as shown."""
        return self.script("return document.getElementById('status').innerText")

    def line_open(self):
        return self.script("return !document.getElementById('line').disabled")

    def screen(self):
        """The transcript's text, as a person copies it."""
        return self.script("return document.getElementById('transcript').textContent")

    def drawn_screen(self):
        """(the transcript's lines as drawn, what is wrong with how it is
        drawn, each line's box of ink): probes/drawn_screen.js."""
        return self.script(probe("drawn_screen"))

    def screen_problems(self, expected):
        """How the screen differs from `expected`, what a console shows: in
        the text it holds, in the text as drawn, or in what is in view."""
        problems = []
        text = self.screen()
        if text != expected:
            problems.append("screen %s" % difference(text, expected))
        drawn, layout, _ = self.drawn_screen()
        if drawn != expected:
            problems.append("screen as drawn %s" % difference(drawn, expected))
        return problems + layout

    def wait_for_failure(self):
        """Waits until the page says it cannot run the program."""
        self.wait("return document.getElementById('status').textContent.includes(arguments[0])",
                  "the page did not say it cannot run", CANNOT_RUN)

    def text_box(self, text, start=0, length=None):
        """The box of `text`'s characters from `start` (all, or `length`)
        where it first stands in the transcript, with its vertical middle."""
        box = self.script(probe("text_box"), text, start, len(text) - start if length is None else length)
        if box is None:
            raise AssertionError("%r is not on the screen" % text)
        return box


def difference(actual, expected):
    """`actual` and `expected`, whole when short, else around where they part."""
    if len(actual) + len(expected) < 4000:
        return "\n%s\nexpected:\n%s" % (actual, expected)
    at = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b), min(len(actual), len(expected)))
    return "differs at character %d\n%r\nexpected\n%r" % (
        at, actual[max(0, at - 200):at + 200], expected[max(0, at - 200):at + 200])
