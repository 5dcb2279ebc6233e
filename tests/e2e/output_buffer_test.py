#!/usr/bin/env python3
"""More output than one buffer holds between two reads, byte for byte.

The program gathers its output in one block and writes it out when the
block is full, when an amount might not fit in what is left of it, and
before every read. With the whole input in one read (standard input is a
regular file smaller than one input block) nothing else empties the block, so
these dialogues reach its end many times:

  prompts  thousands of rejected market answers: prompts only, one and a half
           blocks of them.
  amounts  the longest amounts a trade prints (a buy cost of 78 integer
           digits, from prices of 3.4e38) and a buy cost beyond 10^9, each
           starting at every offset of the block's last kMaxAmountChars and
           more bytes, the block already full included.

Each run's output is compared with model.py's. The amounts case also checks,
by following the block's rules on the output it asks for, that every offset
was reached, so that the input cannot silently stop doing its job.

    output_buffer_test.py --program PATH [--emulator CMD] [--windows] {prompts,amounts}
"""

import argparse
import math
import pathlib
import re
import subprocess
import sys

import model
from transcript import run_problems, run_program

SOURCE = pathlib.Path(__file__).resolve().parents[2]

# A hang (a full block that is never emptied) fails here rather than at
# ctest's timeout; one run takes milliseconds natively.
RUN_TIMEOUT_SECONDS = 60


def source_constant(relative_path, name):
    """The value of `constexpr std::size_t NAME = <product or sum of integers>;`
    in the program's source, so that the test follows the program's sizes."""
    text = (SOURCE / relative_path).read_text(encoding="utf-8")
    found = re.search(r"constexpr std::size_t %s = ([0-9 *+]+);" % name, text)
    if not found:
        raise SystemExit("%s not found in %s" % (name, relative_path))
    return sum(math.prod(int(factor) for factor in term.split("*")) for term in found.group(1).split("+"))


INPUT_BLOCK = source_constant("dialogue/console.cpp", "kInputBlock")
OUTPUT_BLOCK = source_constant("dialogue/console.cpp", "kOutputBlock")
MAX_AMOUNT_CHARS = source_constant("numbers/format_amount.h", "kMaxAmountChars")

# Offsets from the block's end at which the checked amounts start: the
# whole reserve for one amount, and a few bytes before it.
LONGEST_OFFSETS = range(0, MAX_AMOUNT_CHARS + 24)
BILLION_OFFSETS = range(0, 24)

REJECTED = b"3\n"  # a market that is neither 1 nor 2: one more prompt
# Shenzhen with a sell price of 0: the buy cost is the trade's first amount.
LONGEST_TRADE = b"2\n-3.4028235e38,0,3.4028235e38\n"  # buy cost -1.16e77
BILLION_TRADE = b"2\n1000000,0,1000\n"  # buy cost 1004500000


# ---- The output as text and amounts ---------------------------------------------

def trade_pieces(answer):
    """What one pass answering `answer` (market line, then a trade line)
    writes, as ("text", length) and ("amount", spelled) pieces."""
    stream = model.Stream(answer)
    status, market = model.read_int(stream)
    assert status == model.STORED and market in (1, 2), answer
    fields = [0.0, 0.0, 0.0]
    assert model.scan(stream, model.TRADE_FORMAT, fields) == 3, answer
    amounts = [model.spell(a) for a in model.trade_amounts(market, *fields)]
    pieces = [("text", len(model.PROMPT) + len(model.BANNER))]
    for index, (label, amount) in enumerate(zip(model.RESULT_LABELS, amounts)):
        pieces += [("text", (1 if index else 0) + len(label)), ("amount", amount)]
    return pieces + [("text", 1)]


REJECTED_PIECES = [("text", len(model.PROMPT))]


class Block:
    """The output block's rules: text fills it to the end and goes on in an
    empty block; an amount empties it first when fewer than MAX_AMOUNT_CHARS
    bytes are left. Records the room left where each amount came, and counts
    every byte, to be held against the model's transcript."""

    def __init__(self, used=0, written=0, room_at_amount=()):
        self.used = used
        self.written = written
        self.room_at_amount = list(room_at_amount)  # (room left, spelled amount)

    def copy(self):
        return Block(self.used, self.written, self.room_at_amount)

    def put(self, pieces):
        for kind, value in pieces:
            if kind == "text":
                if self.used == OUTPUT_BLOCK and value:
                    self.used = 0
                self.used += value
                while self.used > OUTPUT_BLOCK:
                    self.used -= OUTPUT_BLOCK
                self.written += value
            else:
                self.room_at_amount.append((OUTPUT_BLOCK - self.used, value))
                if OUTPUT_BLOCK - self.used < MAX_AMOUNT_CHARS:
                    self.used = 0
                self.used += len(value)
                self.written += len(value)


# Passes that shift the block's fill by any count of bytes modulo a prompt's
# length: trades whose amounts have from 8 to some 30 chars.
ADJUSTERS = [(answer, trade_pieces(answer))
             for answer in (b"2\n%s,%s,%s\n" % (buy, sell, shares)
                            for buy in [b"1" + b"0" * i for i in range(0, 24)]
                            for sell in (b"0", b"10", b"-10")
                            for shares in (b"1", b"3"))]


def aim(block, answer, room):
    """Input that brings the first amount of `answer`'s pass to the point
    where `room` bytes of the block are left, then that pass itself; puts
    their output into `block`."""
    pieces = trade_pieces(answer)
    before_amount = pieces[0][1] + pieces[1][1]
    goal = OUTPUT_BLOCK - room - before_amount
    for adjuster, adjuster_pieces in ADJUSTERS:
        trial = block.copy()
        trial.put(adjuster_pieces)
        gap = (goal - trial.used) % OUTPUT_BLOCK
        if gap % len(model.PROMPT) == 0:
            prompts = gap // len(model.PROMPT)
            block.put(adjuster_pieces + REJECTED_PIECES * prompts + pieces)
            return adjuster + REJECTED * prompts + answer
    raise AssertionError("no pass brings the block to %d bytes left" % room)


def first_amount(answer):
    return [value for kind, value in trade_pieces(answer) if kind == "amount"][0]


def amount_runs():
    """Inputs of less than one input block each, every one a single stretch
    of output, which together start the checked amounts at every offset.
    Returns (input, bytes the model must write) pairs."""
    targets = [(LONGEST_TRADE, room) for room in LONGEST_OFFSETS] + \
              [(BILLION_TRADE, room) for room in BILLION_OFFSETS]
    runs = []
    reached = set()
    while targets:
        # The first pass's prompt goes out at the first read, which brings
        # the whole input; the rest stays until the read that finds the end.
        block = Block()
        data = REJECTED
        while targets:
            trial = block.copy()
            more = aim(trial, *targets[0])
            if len(data) + len(more) >= INPUT_BLOCK:
                break
            data += more
            block = trial
            targets.pop(0)
        assert data != REJECTED, "one aimed pass is longer than an input block"
        runs.append((data, 2 * len(model.PROMPT) + block.written))  # the first prompt and the last
        reached |= set(block.room_at_amount)
    longest, billion = first_amount(LONGEST_TRADE), first_amount(BILLION_TRADE)
    assert len(longest) == 86 and len(billion) == 17, (longest, billion)
    missing = [(room, text) for text, offsets in ((longest, LONGEST_OFFSETS), (billion, BILLION_OFFSETS))
               for room in offsets if (room, text) not in reached]
    assert not missing, "offsets not reached: %r" % missing[:5]
    return runs


def prompt_runs():
    """One and a half blocks of prompts from one read."""
    prompts = OUTPUT_BLOCK * 3 // 2 // len(model.PROMPT)
    data = REJECTED * prompts
    assert len(data) < INPUT_BLOCK
    return [(data, (prompts + 1) * len(model.PROMPT))]


# ---- Running them ------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--emulator", default="", help="command that runs the program, e.g. qemu-i386 -L ROOT")
    parser.add_argument("--windows", action="store_true", help="the program writes CR LF line ends")
    parser.add_argument("case", choices=["prompts", "amounts"])
    args = parser.parse_args()

    runs = prompt_runs() if args.case == "prompts" else amount_runs()
    failures = 0
    for number, (data, length) in enumerate(runs, 1):
        expected = model.dialogue(data)
        assert len(expected) == length, "the runs were planned on output of another length"
        name = "%s run %d of %d (%d bytes in, %d out)" % (args.case, number, len(runs), len(data), len(expected))
        try:
            actual, status = run_program(args.program, data, args.emulator, args.windows,
                                         from_file=True, timeout=RUN_TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            # A block that never empties hangs every other run as well.
            print("FAIL %s: no end after %d s; the remaining runs are skipped" % (name, RUN_TIMEOUT_SECONDS))
            failures += 1
            break
        except AssertionError as error:  # a line end that is not CR LF
            print("FAIL %s: %s" % (name, error))
            failures += 1
            continue
        problems = run_problems(expected, actual, status)
        print("%s %s%s" % ("FAIL" if problems else "ok  ", name, "".join("\n" + p for p in problems)))
        failures += bool(problems)
    print("%d of %d runs failed" % (failures, len(runs)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
