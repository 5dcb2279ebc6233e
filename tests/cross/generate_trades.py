#!/usr/bin/env python3
"""Deterministic dialogue input for comparing tradecalc builds byte for byte.

Each pass answers the market prompt and gives a trade line. The numbers are
the ones whose last printed digit depends on how a machine computes: prices
and counts around the 1000-share threshold, long fractions, exponents, exact
halfway points between floats (where reading through double rounds twice),
the float limits, and amounts that overflow. About one pass in eight carries
input the reads cannot use whole. The same seed always gives the same bytes.

The stream holds no carriage return and no Ctrl-Z (0x1A): Windows text mode
gives both a meaning of their own, and the same input must mean the same
thing on every target. The Windows run gets an LF -> CR LF copy instead.

  generate_trades.py [--passes N] [--seed S] > input.txt
"""

import argparse
import random
import struct
import sys
from fractions import Fraction

# The float limits: largest finite, smallest normal, smallest subnormal.
FLT_MAX = Fraction((2 ** 24 - 1) * 2 ** 104)
FLT_MIN_NORMAL = Fraction(1, 2 ** 126)
FLT_TRUE_MIN = Fraction(1, 2 ** 149)

# The full-width comma in GBK: the prompt shows one, and users copy it.
GBK_COMMA = "\xa3\xac"
# A GBK word ("buy") as a user might type it into the line.
GBK_WORD = "\xc2\xf2\xc8\xeb"


def exact_decimal(value):
    """The exact plain decimal spelling ("-0.000123") of a rational whose
    denominator has no prime factor but 2 and 5, as every float's has."""
    sign = "-" if value < 0 else ""
    value = abs(value)
    twos = (value.denominator & -value.denominator).bit_length() - 1
    places = max(twos, 0)
    while 5 ** places % (value.denominator >> twos):
        places += 1
    digits = str(value.numerator * 10 ** places // value.denominator)
    if places:
        digits = digits.rjust(places + 1, "0")
        digits = digits[:-places] + "." + digits[-places:]
    return sign + digits


def float_bits_to_fraction(bits):
    return Fraction(struct.unpack("<f", struct.pack("<I", bits))[0])


def halfway(rng):
    """A decimal at, just above or just below the midpoint of two floats.

    The exact midpoint must tie to even; a nudge far out in the digits must
    round away from it. Converting through double first loses the nudge and
    ties instead: a rounding twice."""
    exponent_field = rng.choice([0, 1, 254, rng.randint(1, 253), rng.randint(120, 160)])
    bits = (exponent_field << 23) | rng.getrandbits(23)
    low = float_bits_to_fraction(bits)
    high = float_bits_to_fraction(bits + 1) if bits < 0x7F7FFFFF else Fraction(2 ** 128)
    middle = (low + high) / 2
    nudge = Fraction(1, 10 ** (len(exact_decimal(middle)) + rng.randint(1, 30)))
    return exact_decimal(middle + rng.choice([0, nudge, -nudge]))


def long_fraction(rng):
    whole = rng.choice(["0", "7", "999", "1000", "1001", str(rng.randint(0, 99999))])
    length = rng.choice([12, 25, 40, 60, rng.randint(100, 1500)])
    fraction = "".join(rng.choices("0123456789", k=length))
    return whole + "." + fraction


def with_exponent(rng, plain):
    """The same kind of number written with an exponent that shifts it back."""
    if "." not in plain:
        plain += "."
    whole, fraction = plain.split(".")
    digits = (whole + fraction).lstrip("0") or "0"
    shift = len(fraction)
    move = rng.randint(-8, 8)
    mantissa = digits[: max(1, len(digits) + move)] + "." + digits[max(1, len(digits) + move):]
    exponent = len(digits) - shift - len(mantissa.split(".")[0])
    letter = rng.choice("eE")
    sign = "+" if exponent >= 0 and rng.random() < 0.3 else ""
    return mantissa + letter + sign + str(exponent)


def price(rng):
    kind = rng.random()
    if kind < 0.45:
        return "%d.%02d" % (rng.randint(0, 300), rng.randint(0, 99))
    if kind < 0.55:
        return "%d.%03d" % (rng.randint(0, 99999), rng.randint(0, 999))
    if kind < 0.65:
        return long_fraction(rng)
    if kind < 0.75:
        return with_exponent(rng, "%d.%02d" % (rng.randint(0, 300), rng.randint(0, 99)))
    if kind < 0.85:
        return halfway(rng)
    return limit_number(rng)


def shares(rng):
    kind = rng.random()
    if kind < 0.3:
        return str(rng.choice([999, 1000, 1001, 100, 200, 500, 1500, 2000, 10000]))
    if kind < 0.5:
        return str(rng.randint(990, 1010)) + rng.choice(["", ".", ".5", ".25", ".001", ".0001", ".00001"])
    if kind < 0.6:
        # Around the float spacing at 1000 (2^-14): the exact neighbours, the
        # midpoint above 1000 (ties to 1000, flat charge) and just past it.
        return rng.choice(["1000.00006103515625", "999.99993896484375", "1000.000030517578125",
                           "1000.0000305175781250000001", "1000.0000305175781249999",
                           "999.99996948242187500001", "1000.00001", "999." + "9" * rng.randint(8, 900),
                           "1000." + "0" * rng.randint(8, 900) + "1", "1e3", "1.0001e3", "10000e-1"])
    if kind < 0.7:
        return with_exponent(rng, str(rng.randint(1, 99999)))
    if kind < 0.8:
        return long_fraction(rng)
    if kind < 0.9:
        return halfway(rng)
    return limit_number(rng)


def limit_number(rng):
    """Numbers at the edges of float: near the largest, into overflow, the
    smallest normal and subnormal, underflow to zero, and huge exponents."""
    return rng.choice([
        "3.4028234663852886e38", "3.40282346638528859811704183484516925440e+38",
        exact_decimal(FLT_MAX),
        exact_decimal(FLT_MAX + Fraction(2 ** 103)),  # halfway to 2^128: overflows
        exact_decimal(FLT_MAX + Fraction(2 ** 103) - 1),  # just under: FLT_MAX
        "3.5e38", "1e39", "-1e39", "1e4000", "1e999999999999999999",
        "1.17549435e-38", exact_decimal(FLT_MIN_NORMAL)[:60],
        "1.4e-45", "7.006492321624085e-46", "7.1e-46", "7e-46", "1e-50",
        exact_decimal(FLT_TRUE_MIN / 2),  # ties to zero
        exact_decimal(FLT_TRUE_MIN / 2) + "0001",  # just past: 2^-149
        "1e-99999999999", "0e99999999999999999999", "0." + "0" * 60 + "1e60",
        "1" + "0" * rng.randint(30, 45), "0" * rng.randint(1, 300) + "7.04",
        "-0", "-0.0", "0", "-7.04", "+7.25", ".5", "5.", "-.5e1",
    ])


def signed(rng, number):
    roll = rng.random()
    if roll < 0.05 and not number.startswith(("-", "+")):
        return "-" + number
    if roll < 0.08 and not number.startswith(("-", "+")):
        return "+" + number
    return number


def trade_line(rng):
    fields = [signed(rng, price(rng)), signed(rng, price(rng)), signed(rng, shares(rng))]
    layout = rng.random()
    if layout < 0.7:
        return ",".join(fields) + "\n"
    if layout < 0.85:
        return fields[0] + "," + rng.choice([" ", "\t", "  "]) + fields[1] + ", " + fields[2] + "\n"
    if layout < 0.95:
        return fields[0] + ",\n" + fields[1] + ",\n\n  " + fields[2] + "\n"
    return "  \t" + ",".join(fields) + "  \n"


def market_answer(rng):
    roll = rng.random()
    if roll < 0.8:
        return rng.choice(["1", "2"]) + "\n"
    if roll < 0.9:
        return rng.choice(["+2", "002", "  1", "\n\n1", "1\t", "+1", "01"]) + "\n"
    # A wrong market first, then a right one: the prompt comes again.
    wrong = rng.choice(["0", "3", "-1", "12", "-0", "4294967297", "-4294967295",
                        "99999999999999999999999", "2147483649", "-2147483648"])
    return wrong + "\n" + rng.choice(["1", "2"]) + "\n"


def malformed_pass(rng):
    """A pass whose input the reads cannot take whole."""
    good = ",".join([price(rng), price(rng), shares(rng)])
    return rng.choice([
        rng.choice("12") + " " + good + "\n",  # typed ahead on one line
        rng.choice("12") + "\n" + good + " " + rng.choice("12") + "\n" + good + "\n",
        "1.5\n" + "7.25,1000\n",  # ".5" is the buy price
        "1\n" + price(rng) + " ," + price(rng) + "," + shares(rng) + "\n",
        "2\n" + price(rng) + GBK_COMMA + price(rng) + "," + shares(rng) + "\n",
        "1\n" + price(rng) + "," + price(rng) + "\n",  # share count left out
        "2\nabc\n",
        GBK_WORD + "\n1\n" + good + "\n",
        "- 1\n" + good + "\n",
        "-\n2\n" + good + "\n",
        "1\n1ex," + good + "\n",
        "2\n1e+,2,3\n",
        "1\n0x1p3,7.25,1000\n",
        "2\ninf,7.25,1000\n",
        "1\nnan,nan,nan\n",
        "2\n-,1,2\n",
        "1\n.,7.25,1000\n",
        "2\ne5,1,1\n",
        "1\n" + good + "," + good + "\n",
        "\x00\x7f\xff\n2\n" + good + "\n",
        "1\n" + price(rng) + ",," + shares(rng) + "\n",
        "2\n" + "9" * rng.randint(50, 3000) + "," + price(rng) + "," + shares(rng) + "\n",
    ])


def generate_passes(passes, seed):
    """`passes` whole passes as text, a character a byte (latin-1)."""
    rng = random.Random(seed)
    parts = []
    for _ in range(passes):
        if rng.random() < 0.125:
            parts.append(malformed_pass(rng))
        else:
            parts.append(market_answer(rng) + trade_line(rng))
    return "".join(parts)


def generate(passes, seed):
    """The input of `passes` passes as bytes (latin-1 keeps every byte)."""
    # Input that ends in the middle of a pass.
    data = (generate_passes(passes, seed) + "1\n7.04,7.25,10").encode("latin-1")
    assert b"\r" not in data and b"\x1a" not in data
    return data


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--passes", type=int, default=4000)
    parser.add_argument("--seed", type=int, default=20240601)
    args = parser.parse_args()
    sys.stdout.buffer.write(generate(args.passes, args.seed))


if __name__ == "__main__":
    main()
