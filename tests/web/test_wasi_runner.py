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
def module(pytestconfig):
    """The built program, tradecalc.wasm (--module); these tests are skipped
    without it, as in a run of the browser tests alone."""
    path = pytestconfig.getoption("--module")
    if not path:
        pytest.skip("no --module: the built tradecalc.wasm is what these tests run")
    return path


def page_runs(module, runs):
    """[(output bytes, status or None, reads)] for [(input bytes, ended,
    line-by-line offset)]."""
    answer = page({"module": module, "runs": [
        {"input": base64.b64encode(data).decode(), "ended": ended, "lineByLineFrom": line_by_line}
        for data, ended, line_by_line in runs]})
    return [(base64.b64decode(run["output"]), run["status"], run["reads"]) for run in answer["runs"]]


def line_end_cuts(data):
    """The input up to every line end, and the empty input."""
    return [b""] + [data[:i + 1] for i, byte in enumerate(data) if byte == 0x0A]


DIALOGUE_INPUTS = [dialogue_input(rng, PASSES) for rng in [random.Random(SEED)] for _ in range(DIALOGUES)]


@pytest.mark.parametrize("data", DIALOGUE_INPUTS, ids=["dialogue %d" % index for index in range(DIALOGUES)])
def test_where_a_run_stops(module, native_program, data):
    cuts = line_end_cuts(data)
    # As the page runs them: a line a read only after the last line sent.
    runs = page_runs(module, [(cut, False, len(cut)) for cut in cuts]
                     + [(cut, True, len(cut)) for cut in cuts] + [(data, True, 0)])
    waiting, ended, (whole, whole_status, whole_reads) = runs[:len(cuts)], runs[len(cuts):-1], runs[-1]
    output_at_read = {}
    for offset, length in whole_reads:
        output_at_read.setdefault(offset, length)
    reference = native_program.program
    expected, expected_status = output_at_end(reference, data)
    assert (whole, whole_status) == (expected, expected_status), \
        "whole dialogue, input ended: status %s, expected %d\n%s" % (
            whole_status, expected_status, describe_difference(expected, whole))
    for cut, (output, status, _), (ended_output, ended_status, _) in zip(cuts, waiting, ended):
        assert status is None, "cut at byte %d: the run ended (status %d) instead of waiting" % (len(cut), status)
        native = output_when_waiting(reference, cut)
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
