#!/usr/bin/env python3
"""The page's own code under Node against the native program.

1. Where a run stops. The page runs the program from its start on all the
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
2. What the page sends. Every character of the Basic Multilingual Plane
   typed, encoded as the page encodes it, against Python's GBK codec: the
   same bytes wherever Python has a code; where it has none, "?", except
   for the euro sign (0x80, as code page 936 has it) and the private-use
   characters GBK's user-defined areas hold, which must decode back to
   themselves.

    page_program_test.py --module tradecalc.wasm --page-module tradecalc-page.wasm
                         --reference NATIVE_PROGRAM
                         [--dialogues N] [--passes N] [--seed S]
"""

import argparse
import base64
import json
import os
import random
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
from random_dialogues import dialogue_input  # noqa: E402
from transcript import describe_difference  # noqa: E402
from native_wait import output_at_end, output_when_waiting  # noqa: E402

PAGE_PROGRAM = os.path.join(here, "page_program.js")
EURO = "\u20ac"


def page(request):
    """One request to the page's code under Node (page_program.js)."""
    done = subprocess.run(["node", PAGE_PROGRAM], input=json.dumps(request).encode(),
                          stdout=subprocess.PIPE, timeout=600, check=True)
    return json.loads(done.stdout)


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


def check_wait_points(module, page_module, reference, dialogues, passes, seed):
    rng = random.Random(seed)
    failures = 0
    cuts_checked = 0
    for index in range(dialogues):
        data = dialogue_input(rng, passes)
        cuts = line_end_cuts(data)
        runs = page_runs(module, [(cut, False) for cut in cuts]
                         + [(cut, True) for cut in cuts] + [(data, True)])
        waiting, ended, (whole, whole_status, whole_reads) = runs[:len(cuts)], runs[len(cuts):-1], runs[-1]
        output_at_read = {}
        for offset, length in whole_reads:
            output_at_read.setdefault(offset, length)

        problems = []
        natives = {}
        expected, expected_status = output_at_end(reference, data)
        if (whole, whole_status) != (expected, expected_status):
            problems.append("whole dialogue, input ended: status %s, expected %d\n%s"
                            % (whole_status, expected_status, describe_difference(expected, whole)))
        for cut, (output, status, _), (ended_output, ended_status, _) in zip(cuts, waiting, ended):
            if status is not None:
                problems.append("cut at byte %d: the run ended (status %d) instead of waiting"
                                % (len(cut), status))
            native = natives[len(cut)] = output_when_waiting(reference, cut)
            if output != native:
                problems.append("cut at byte %d, waiting: not what the native program shows\n%s"
                                % (len(cut), describe_difference(native, output)))
            if not whole.startswith(output):
                problems.append("cut at byte %d, waiting: not a prefix of the whole dialogue's output"
                                % len(cut))
            if whole[:output_at_read.get(len(cut), -1)] != output:
                problems.append("cut at byte %d: the whole run's output at its read there is not the cut's"
                                % len(cut))
            native_ended = output_at_end(reference, cut)
            if (ended_output, ended_status) != native_ended:
                problems.append("cut at byte %d, input ended: status %s, expected %d\n%s"
                                % (len(cut), ended_status, native_ended[1],
                                   describe_difference(native_ended[0], ended_output)))
            if problems:
                break
        if not problems:
            problems = check_session(page_module, data, cuts, natives, (expected, expected_status), rng)
        cuts_checked += len(cuts)
        if problems:
            failures += 1
            print("FAIL dialogue %d (%d bytes)\n%s" % (index, len(data), "\n".join(problems)))
    print("wait points: %d dialogues, %d cuts, %d failed" % (dialogues, cuts_checked, failures))
    return failures


def check_session(page_module, data, cuts, natives, at_end, rng):
    """The problems of one program sent `data` in random groups of lines
    (the cuts between them drawn from `cuts`), the last group with the end
    of input after it, against the native outputs: `natives` when waiting
    after each cut, `at_end` (output, status) for the whole."""
    ends = sorted(rng.sample(range(1, len(cuts)), min(len(cuts) - 1, max(1, len(cuts) // 3))))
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


def check_encoding():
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
    print("encoding: %d characters, %d private-use codes, %d failed" % (len(texts), len(private), len(failures)))
    for failure in failures[:20]:
        print("FAIL " + failure)
    return len(failures)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module", required=True)
    parser.add_argument("--page-module", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--dialogues", type=int, default=12)
    parser.add_argument("--passes", type=int, default=25)
    parser.add_argument("--seed", type=int, default=20261213)
    args = parser.parse_args()
    failures = check_wait_points(args.module, args.page_module, args.reference, args.dialogues, args.passes, args.seed)
    failures += check_encoding()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
