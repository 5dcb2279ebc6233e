#!/usr/bin/env python3
"""Random dialogues of good and bad input: the program against the model.

A deterministic generator writes long dialogues (market answers good and bad,
trade lines with numbers near the 1000-share threshold, long fractions,
exponents, numbers at the ends of the single-precision range, exact halfway
points, junk, GBK bytes, partial lines, blank lines, CR LF, answers typed
ahead, endings in the middle of a line); each is fed to the program through a
pipe in one run and its output compared byte for byte with model.py's.

    random_dialogues.py --program PATH [--emulator CMD] [--windows]
                        [--seed N] [--dialogues N] [--passes N] [--keep DIR]
"""

import argparse
import pathlib
import random
import sys
from fractions import Fraction

import model
from transcript import describe_difference, run_program


# ---- Numbers -------------------------------------------------------------------

def exact_decimal(q):
    """The exact decimal spelling of a dyadic Fraction (its denominator is a
    power of two, so the expansion ends)."""
    negative = q < 0
    q = abs(q)
    places = 0
    while (q * 10 ** places).denominator != 1:
        places += 1
    digits = str((q * 10 ** places).numerator).rjust(places + 1, "0")
    text = digits[:len(digits) - places] + ("." + digits[len(digits) - places:] if places else "")
    return ("-" if negative else "") + text


def float32_neighbours(rng, low, high):
    """A random float32 in [low, high) and the next one up, as Fractions."""
    import struct
    bits = struct.unpack("<I", struct.pack("<f", rng.uniform(low, high)))[0]
    below = Fraction(struct.unpack("<f", struct.pack("<I", bits))[0])
    above = Fraction(struct.unpack("<f", struct.pack("<I", bits + 1))[0])
    return below, above


def halfway(rng, low, high):
    """An exact point halfway between two floats, or just off it either side:
    the last digit decides the rounding."""
    below, above = float32_neighbours(rng, low, high)
    middle = exact_decimal((below + above) / 2)
    if "." not in middle:
        middle += "."
    return middle + rng.choice(["", "", "0000000000000000000000000000001", "0" * 150 + "1"]) \
        if rng.random() < 0.7 else exact_decimal(below + (above - below) / 2 - Fraction(1, 10 ** 60))


def plain(rng, low, high, places):
    return "%.*f" % (places, rng.uniform(low, high))


def long_fraction(rng):
    return "%d.%s" % (rng.randint(0, 20), "".join(rng.choice("0123456789") for _ in range(rng.randint(10, 200))))


def with_exponent(rng):
    mantissa = rng.choice(["7.04", "704", "0.0704", ".725", "1", "1000", "9.99"])
    exponent = rng.choice(["e0", "E1", "e-2", "e+3", "e2", "E-1", "e38", "e39", "e-45", "e-46", "e-50", "e00000002",
                           "e99999999999999999999"])
    return mantissa + exponent


EXTREMES = ["3.4028235e38", "3.4028236e38", "340282356779733661637539395458142568448",
            "340282356779733661637539395458142568447", "1e39", "-1e39", "1.17549435e-38", "1e-45", "7e-46",
            "1.4e-45", "-0", "0", "-0.0e5", ".5", "5.", "-.5e1", "0000000000000000000007.04"]


def price(rng):
    kind = rng.random()
    if kind < 0.35:
        return plain(rng, 0.01, 100, rng.choice([1, 2, 2, 3]))
    if kind < 0.5:
        return halfway(rng, 0.5, 100)
    if kind < 0.65:
        return long_fraction(rng)
    if kind < 0.8:
        return with_exponent(rng)
    if kind < 0.9:
        return rng.choice(EXTREMES)
    return "-" + plain(rng, 0, 50, 2)


def shares(rng):
    kind = rng.random()
    if kind < 0.3:
        return rng.choice(["1000", "999", "1001", "1000.00001", "1000.00006103515625", "1000.000030517578125",
                           "1000.0000305175781250000001", "999.99997", "1e3", "0", "-0", "100", "-1000"])
    if kind < 0.5:
        return str(rng.randint(0, 100000))
    if kind < 0.65:
        return halfway(rng, 990, 1010)
    if kind < 0.8:
        return plain(rng, 0, 5000, rng.choice([1, 3, 6]))
    if kind < 0.9:
        return long_fraction(rng)
    return rng.choice(EXTREMES + [with_exponent(rng)])


# ---- Pieces of a dialogue --------------------------------------------------------

FULL_WIDTH_COMMA = "，"
JUNK = ["abc", "x", ",", ".", "-", "+", "e5", "0x1A", "inf", "nan", "INFINITY", "1ex", "1e+", "- 1", "+-1",
        FULL_WIDTH_COMMA, "上海", "\x7f", "\t", "\v\f", "。", "1.5", "..", "--5", "#", "\x00"]


def junk(rng):
    if rng.random() < 0.2:
        return "".join(chr(rng.randint(0x21, 0x7E)) for _ in range(rng.randint(1, 12)))
    return rng.choice(JUNK)


def market_answer(rng):
    kind = rng.random()
    if kind < 0.7:
        return rng.choice(["1", "2", "1", "2", "+1", "+2", "002", "0001"])
    if kind < 0.85:
        return rng.choice(["0", "3", "-1", "12", "-2", "4294967297", "-4294967295", "2147483648", "99999999999999999999"])
    return junk(rng)


def trade_line(rng):
    fields = [price(rng), price(rng), shares(rng)]
    kind = rng.random()
    if kind < 0.6:
        separators = [",", ","]
    elif kind < 0.75:
        separators = [rng.choice([", ", ",  ", ",\n", ",\t", ",\r\n"]) for _ in range(2)]
    elif kind < 0.85:
        # Partial: a field left out, or a separator the read stops at.
        separators = [rng.choice([",", " ,", FULL_WIDTH_COMMA, ";", "\n"]) for _ in range(2)]
        if rng.random() < 0.5:
            fields = fields[:rng.randint(1, 2)]
    else:
        return junk(rng) if rng.random() < 0.5 else fields[0] + junk(rng) + ",".join(fields[1:])
    text = fields[0]
    for separator, field in zip(separators, fields[1:]):
        text += separator + field
    if rng.random() < 0.1:
        text += junk(rng)  # a tail the next market read meets
    return text


def line_end(rng, crlf):
    if rng.random() < 0.1:
        return " " + line_end(rng, crlf)
    if rng.random() < 0.05:
        return "\n\n" if not crlf else "\r\n\r\n"  # a blank line as well
    return "\r\n" if crlf else "\n"


def dialogue_input(rng, passes):
    crlf = rng.random() < 0.3
    parts = []
    for _ in range(passes):
        parts.append(market_answer(rng))
        # Typed ahead: the trade line on the same line as the market.
        parts.append(" " if rng.random() < 0.15 else line_end(rng, crlf))
        parts.append(trade_line(rng))
        parts.append(" " if rng.random() < 0.1 else line_end(rng, crlf))
    text = "".join(parts)
    ending = rng.random()
    if ending < 0.1:
        text = text.rstrip()  # a file without a final line end
    elif ending < 0.2:
        text = text.rstrip() + rng.choice(["1\n7.0", "2\n7.04,", "1\n-", "+", "1\n1e", "1\n7.04,7.25,1000 2"])
    return text.encode("gbk")


# ---- Running -------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--windows", action="store_true")
    parser.add_argument("--seed", type=int, default=20240601)
    parser.add_argument("--dialogues", type=int, default=30)
    parser.add_argument("--passes", type=int, default=150, help="trade lines per dialogue")
    parser.add_argument("--keep", help="directory to write a failing input to")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    failures = 0
    for index in range(args.dialogues):
        data = dialogue_input(rng, args.passes)
        expected = model.dialogue(data)
        actual, status = run_program(args.program, data, args.emulator, args.windows)
        if actual == expected and status == 0:
            continue
        failures += 1
        print("FAIL dialogue %d (seed %d): status %d\n%s" % (index, args.seed, status,
                                                           describe_difference(expected, actual)))
        if args.keep:
            path = pathlib.Path(args.keep) / ("dialogue-%d-%d.in" % (args.seed, index))
            path.write_bytes(data)
            print("input written to", path)
    print("%d of %d dialogues (%d trade lines each) differ from the model" % (failures, args.dialogues, args.passes))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
