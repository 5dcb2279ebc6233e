"""The page's own code under Node (page_program.js) against the native
program, no browser needed.

- Where a run stops. The page runs the program from its start on all the
  input so far and stops it at the first read that finds nothing left. For
  random dialogues cut at every line end, that output must be exactly what
  the native program has written when it waits for input after the same
  bytes (so the page shows what a console shows), a prefix of the output
  for the whole dialogue (so showing only what is new is right), and with
  the end of input after the cut, the native output and status for the cut.
  One run of the whole dialogue with a line a read must give, at the first
  read at each line end, the output the cut there gives: what the page
  shows for many lines sent at once.
  The page itself starts the program once and resumes it where it waits
  (the module built with Asyncify, --page-module): sent the same dialogue
  in random groups of lines, the last one with the end of input, what it
  has written after each group must be the native program's when it waits
  there, and at the end its whole output and status.
- What the page sends. Every character of the Basic Multilingual Plane
  typed, encoded as the page encodes it, against Python's GBK codec: the
  same bytes wherever Python has a code; where it has none, "?", except
  for the euro sign (0x80, as code page 936 has it) and the private-use
  characters GBK's user-defined areas hold, which must decode back to
  themselves.
"""

import base64
import json
import pathlib
import random
import subprocess

import pytest

from native import output_at_end, output_when_waiting
from random_dialogues import dialogue_input
from transcript import describe_difference

pytestmark = pytest.mark.part("node")

PAGE_PROGRAM = pathlib.Path(__file__).resolve().parent / "page_program.js"
EURO = "\u20ac"
DIALOGUES = 12
PASSES = 25
SEED = 20261213


def page(request):
    """One request to the page's code under Node (page_program.js)."""
    done = subprocess.run(["node", str(PAGE_PROGRAM)], input=json.dumps(request).encode(),
                          stdout=subprocess.PIPE, timeout=600, check=True)
    return json.loads(done.stdout)


@pytest.fixture(scope="session")
def page_module(pytestconfig):
    """The page's own copy of the program, built with Asyncify to be resumed
    where it waits (--page-module); these tests are skipped without it."""
    path = pytestconfig.getoption("--page-module")
    if not path:
        pytest.skip("no --page-module: the page's tradecalc-page.wasm is what these tests run")
    return path


@pytest.fixture(scope="session")
def module(pytestconfig):
    """The built program, tradecalc.wasm (--module); these tests are skipped
    without it, as in a run of the browser tests alone."""
    path = pytestconfig.getoption("--module")
    if not path:
        pytest.skip("no --module: the built tradecalc.wasm is what these tests run")
    return path


def page_runs(module, runs):
    """[(output bytes, status or None, reads)] for [(input bytes, ended)]."""
    answer = page({"module": module, "runs": [
        {"input": base64.b64encode(data).decode(), "ended": ended} for data, ended in runs]})
    return [(base64.b64decode(run["output"]), run["status"], run["reads"]) for run in answer["runs"]]


def page_sessions(module, sessions):
    """For each session, a list of [(input bytes, ended)] sent in turn to one
    program: [[(output bytes, status or None)]]."""
    answer = page({"module": module, "sessions": [
        [{"input": base64.b64encode(data).decode(), "ended": ended} for data, ended in sends]
        for sends in sessions]})
    return [[(base64.b64decode(sent["output"]), sent["status"]) for sent in session]
            for session in answer["sessions"]]


def line_end_cuts(data):
    """The input up to every line end, and the empty input."""
    return [b""] + [data[:i + 1] for i, byte in enumerate(data) if byte == 0x0A]


def dialogues():
    """The dialogues, each with the random groups of lines one program is
    sent it in, drawn from one generator as the page's own run draws them."""
    rng = random.Random(SEED)
    drawn = []
    for _ in range(DIALOGUES):
        data = dialogue_input(rng, PASSES)
        cuts = line_end_cuts(data)
        ends = sorted(rng.sample(range(1, len(cuts)), min(len(cuts) - 1, max(1, len(cuts) // 3))))
        drawn.append((data, ends))
    return drawn


@pytest.mark.parametrize("data, ends", dialogues(), ids=["dialogue %d" % index for index in range(DIALOGUES)])
def test_where_a_run_stops(module, page_module, native_program, data, ends):
    cuts = line_end_cuts(data)
    runs = page_runs(module, [(cut, False) for cut in cuts] + [(cut, True) for cut in cuts] + [(data, True)])
    waiting, ended, (whole, whole_status, whole_reads) = runs[:len(cuts)], runs[len(cuts):-1], runs[-1]
    output_at_read = {}
    for offset, length in whole_reads:
        output_at_read.setdefault(offset, length)
    reference = native_program.program
    expected, expected_status = output_at_end(reference, data)
    assert (whole, whole_status) == (expected, expected_status), \
        "whole dialogue, input ended: status %s, expected %d\n%s" % (
            whole_status, expected_status, describe_difference(expected, whole))
    natives = {}
    for cut, (output, status, _), (ended_output, ended_status, _) in zip(cuts, waiting, ended):
        assert status is None, "cut at byte %d: the run ended (status %d) instead of waiting" % (len(cut), status)
        native = natives[len(cut)] = output_when_waiting(reference, cut)
        assert output == native, "cut at byte %d, waiting: not what the native program shows\n%s" % (
            len(cut), describe_difference(native, output))
        assert whole.startswith(output), \
            "cut at byte %d, waiting: not a prefix of the whole dialogue's output" % len(cut)
        assert whole[:output_at_read.get(len(cut), -1)] == output, \
            "cut at byte %d: the whole run's output at its read there is not the cut's" % len(cut)
        native_ended = output_at_end(reference, cut)
        assert (ended_output, ended_status) == native_ended, \
            "cut at byte %d, input ended: status %s, expected %d\n%s" % (
                len(cut), ended_status, native_ended[1], describe_difference(native_ended[0], ended_output))
    session_problems = check_session(page_module, data, cuts, ends, natives, (expected, expected_status))
    assert not session_problems, "\n".join(session_problems)


def check_session(page_module, data, cuts, ends, natives, at_end):
    """The problems of one program sent `data` in groups of lines (ending at
    the cuts numbered `ends`), the last group with the end of input after
    it, against the native outputs: `natives` when waiting after each cut,
    `at_end` (output, status) for the whole."""
    sends, start = [], 0
    for end in ends:
        sends.append((data[start:len(cuts[end])], False))
        start = len(cuts[end])
    sends.append((data[start:], True))
    problems = []
    shown = b""
    for (sent, ended), (output, status), end in zip(sends, page_sessions(page_module, [sends])[0], ends + [None]):
        shown += output
        if end is None:
            if (shown, status) != at_end:
                problems.append("one program sent %d groups, input ended: status %s, expected %d\n%s"
                                % (len(sends), status, at_end[1], describe_difference(at_end[0], shown)))
        elif status is not None or shown != natives[len(cuts[end])]:
            problems.append("one program, resumed up to byte %d: not what the native program shows "
                            "waiting there (status %s)\n%s" % (len(cuts[end]), status,
                                                              describe_difference(natives[len(cuts[end])], shown)))
            break
    return problems


def test_what_the_page_sends():
    characters = [chr(point) for point in range(0x80, 0x10000) if not 0xD800 <= point < 0xE000]
    # Beyond the plane: one "?" for the whole character, not one per UTF-16 half.
    texts = characters + ["\U0001F600", "a\U00020000b", "7.04\uff0c7.25,1000"]
    encoded = [base64.b64decode(text) for text in page({"encode": texts})["encode"]]
    failures = []
    for text, got in zip(texts, encoded):
        try:
            python = text.encode("gbk")
        except UnicodeEncodeError:
            python = None
        if python is not None:
            ok = got == python
        elif text == EURO:
            ok = got == b"\x80"
        elif len(text) == 1 and 0xE000 <= ord(text) <= 0xF8FF and got != b"?":
            ok = len(got) == 2  # decoded back below
        else:
            ok = got == text.encode("gbk", errors="replace")
        if not ok:
            failures.append("%r: page sends %s, expected %s" % (text, got.hex(), python.hex() if python else "?"))
    # Through the page's own decoder, the private-use codes come back.
    private = [(t, g) for t, g in zip(texts, encoded) if len(t) == 1 and 0xE000 <= ord(t) <= 0xF8FF and g != b"?"]
    decoded = page({"decode": [base64.b64encode(g).decode() for _, g in private]})["decode"]
    failures += ["%r: page sends %s, which decodes as %r" % (t, g.hex(), back)
                 for (t, g), back in zip(private, decoded) if back != t]
    assert not failures, "%d characters, %d private-use codes:\n%s" % (len(texts), len(private),
                                                                     "\n".join(failures[:20]))
