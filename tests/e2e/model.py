#!/usr/bin/env python3
"""An independent model of the whole dialogue, written from its rules.

dialogue(input_bytes) returns the exact bytes the program writes (with "\n"
line ends). Numbers are read exactly with fractions.Fraction and rounded to
single precision ties to even; the arithmetic is done in Python floats, which
are IEEE doubles rounded operation by operation; amounts are formatted by
Python's '%.6f', which rounds the exact binary value correctly.

Run as a script, it checks itself against the hand-written transcripts in
cases/.
"""

import math
import pathlib
import struct
import sys
from fractions import Fraction

# ---- Texts (GBK) ---------------------------------------------------------------

PROMPT = "上海股票输入1，深圳股票输入2: ".encode("gbk")
BANNER = ("====================================\n"
          "使用格式买入价格,卖出价格,买入股数.\n"
          "举例说明7.04,7.25,1000\n"
          "就是说7.04买入,7.25卖出,交易量是1000\n"
          "====================================\n").encode("gbk")
RESULT_LABELS = [label.encode("gbk") for label in ("买入投入资金", "卖出获得资金", "利润是")]

# ---- Single precision ----------------------------------------------------------

FLOAT_MANTISSA_BITS = 24
FLOAT_MIN_EXPONENT = -126          # of the smallest normal, 2^-126
FLOAT_OVERFLOW = Fraction(2) ** 128  # a rounded magnitude this large is infinite


def round_half_even(q):
    """The integer nearest to the non-negative Fraction q, ties to even."""
    whole, rest = divmod(q.numerator, q.denominator)
    twice = 2 * rest
    if twice > q.denominator or (twice == q.denominator and whole % 2 == 1):
        whole += 1
    return whole


def fraction_to_float32(q, negative):
    """The single-precision value nearest to |q| (ties to even), signed."""
    sign = -1.0 if negative else 1.0
    if q == 0:
        return math.copysign(0.0, sign)
    exponent = q.numerator.bit_length() - q.denominator.bit_length()
    if Fraction(2) ** exponent > q:
        exponent -= 1
    # Now 2^exponent <= q < 2^(exponent+1); below the normal range the
    # spacing stays that of the smallest normals.
    spacing = Fraction(2) ** (max(exponent, FLOAT_MIN_EXPONENT) - (FLOAT_MANTISSA_BITS - 1))
    rounded = round_half_even(q / spacing) * spacing
    if rounded >= FLOAT_OVERFLOW:
        return sign * math.inf
    return sign * float(rounded)  # exact: a float32 value fits a double


def s(x):
    """A double rounded to single precision. struct.pack rounds to nearest,
    ties to even, but raises OverflowError where the result would be
    infinite, so that case is given its infinity here."""
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


# ---- Trade arithmetic ----------------------------------------------------------

RATE_15 = 0.0015          # the doubles nearest to 0.15 % and 0.3 %
RATE_30 = 0.003
SHARE_CHARGE = s(0.001)   # single precision, exactly 0.001000000047497451305389404296875
FLAT_CHARGE = 1.0
SHARE_THRESHOLD = 1000.0


def shanghai_buy(p, n):
    v = p * n
    r15 = v * RATE_15
    c30 = s(v * RATE_30)
    if n > SHARE_THRESHOLD:
        return ((p + SHARE_CHARGE) * n) + (r15 + c30)
    return ((r15 + c30) + v) + FLAT_CHARGE


def shanghai_sell(p, n):
    v = p * n
    r15 = v * RATE_15
    c30 = s(v * RATE_30)
    rest = v - (r15 + c30)
    if n > SHARE_THRESHOLD:
        return rest - (n * SHARE_CHARGE)
    return rest - FLAT_CHARGE


def shenzhen_buy(p, n):
    v = p * n
    return (v * RATE_15 + v * RATE_30) + v


def shenzhen_sell(p, n):
    v = p * n
    return v - (v * RATE_15 + v * RATE_30)


def trade_amounts(market, buy_price, sell_price, shares):
    if market == 1:
        buy, sell = shanghai_buy(buy_price, shares), shanghai_sell(sell_price, shares)
    else:
        buy, sell = shenzhen_buy(buy_price, shares), shenzhen_sell(sell_price, shares)
    return buy, sell, s(sell) - buy


def spell(amount):
    if math.isnan(amount):
        return b"nan"
    return ("%.6f" % amount).encode("ascii")  # 'inf' and '-inf' as they are


# ---- The reads -----------------------------------------------------------------

WHITESPACE = b" \t\n\v\f\r"
DIGITS = b"0123456789"
END = -1  # what a read returns when the input ended before its first field
INT32_MIN, INT32_MAX = -2 ** 31, 2 ** 31 - 1

# Decimal exponents beyond these make every non-zero number infinite or zero
# in single precision (the range is about 1.4e-45 to 3.4e38), so the exact
# value need not be formed.
DECIMAL_EXPONENT_LIMIT = 60


class Stream:
    """The input with one byte of push-back: a read looks at data[pos] and
    takes it or leaves it. `taken` counts the bytes taken other than
    whitespace skipped."""

    def __init__(self, data):
        self.data = data
        self.pos = 0
        self.taken = 0

    def peek(self):
        return self.data[self.pos] if self.pos < len(self.data) else None

    def take(self):
        self.pos += 1
        self.taken += 1

    def skip_whitespace(self):
        while self.peek() is not None and self.peek() in WHITESPACE:
            self.pos += 1

    def drop_line(self):
        end = self.data.find(b"\n", self.pos)
        self.pos = len(self.data) if end < 0 else end + 1

    def take_sign(self):
        c = self.peek()
        if c is not None and c in b"+-":
            self.take()
            return c == ord("-")
        return False

    def take_digits(self):
        start = self.pos
        while self.peek() is not None and self.peek() in DIGITS:
            self.take()
        return self.data[start:self.pos].decode("ascii")


STORED, FAILED, ENDED = "stored", "failed", "ended"


def stopped(stream, item_start):
    """How a directive that stored nothing ended: the end of the input before
    any byte of its item (which begins at item_start) is the end; after a
    sign, a point or an exponent letter it is a matching failure."""
    return ENDED if stream.peek() is None and stream.pos == item_start else FAILED


def read_int(stream):
    """"%d": (status, value)."""
    stream.skip_whitespace()
    item_start = stream.pos
    negative = stream.take_sign()
    digits = stream.take_digits()
    if not digits:
        return stopped(stream, item_start), None
    value = -int(digits) if negative else int(digits)
    return STORED, min(max(value, INT32_MIN), INT32_MAX)


def read_float(stream):
    """"%f": (status, value)."""
    stream.skip_whitespace()
    item_start = stream.pos
    negative = stream.take_sign()
    whole = stream.take_digits()
    fraction = ""
    if stream.peek() == ord("."):
        stream.take()
        fraction = stream.take_digits()
    if not whole and not fraction:
        return stopped(stream, item_start), None
    exponent = 0
    if stream.peek() is not None and stream.peek() in b"eE":
        stream.take()
        exponent_negative = stream.take_sign()
        exponent_digits = stream.take_digits()
        if not exponent_digits:
            return stopped(stream, item_start), None
        # Long exponents decide only between zero and infinity.
        significant = exponent_digits.lstrip("0")
        exponent = int(significant or "0") if len(significant) <= 12 else 10 ** 12
        if exponent_negative:
            exponent = -exponent
    mantissa = (whole + fraction).lstrip("0")
    if not mantissa:
        return STORED, fraction_to_float32(Fraction(0), negative)
    scale = exponent - len(fraction)
    magnitude = len(mantissa) + scale  # the value lies in [10^(magnitude-1), 10^magnitude)
    if magnitude > DECIMAL_EXPONENT_LIMIT:
        return STORED, -math.inf if negative else math.inf
    if magnitude < -DECIMAL_EXPONENT_LIMIT:
        return STORED, -0.0 if negative else 0.0
    value = Fraction(int(mantissa)) * Fraction(10) ** scale
    return STORED, fraction_to_float32(value, negative)


def scan(stream, directives, fields):
    """Applies a format, given as a list of directives ("ws", a literal byte,
    "d" or "f"), storing into fields[0], fields[1]...; returns the count
    stored or END."""
    stored = 0
    for directive in directives:
        if directive == "ws":
            stream.skip_whitespace()
            continue
        if directive in ("d", "f"):
            status, value = (read_int if directive == "d" else read_float)(stream)
            if status == STORED:
                fields[stored] = value
                stored += 1
                continue
        else:
            c = stream.peek()
            if c == ord(directive):
                stream.take()
                continue
            status = stopped(stream, stream.pos)
        return END if status == ENDED and stored == 0 else stored
    return stored


MARKET_FORMAT = ["d"]                                 # "%d"
TRADE_FORMAT = ["f", ",", "ws", "f", ",", "ws", "f"]  # "%f, %f, %f"


# ---- The dialogue --------------------------------------------------------------

def read(stream, directives, fields):
    """One read of the dialogue; a read that stored nothing and took nothing
    but whitespace drops the rest of its line, since every later read would
    stop at the same byte."""
    before = stream.taken
    count = scan(stream, directives, fields)
    if count == 0 and stream.taken == before:
        stream.drop_line()
    return count


def dialogue(data):
    stream = Stream(data)
    out = bytearray()
    market = [0]
    trade = [0.0, 0.0, 0.0]
    while True:
        out += PROMPT
        if read(stream, MARKET_FORMAT, market) == END:
            break
        if market[0] not in (1, 2):
            continue
        out += BANNER
        if read(stream, TRADE_FORMAT, trade) == END:
            break
        for label, amount in zip(RESULT_LABELS, trade_amounts(market[0], *trade)):
            out += label + spell(amount) + b"\n"
    return bytes(out)


# ---- Self-check against the hand-written transcripts ---------------------------

def main():
    cases = pathlib.Path(__file__).resolve().parent / "cases"
    failures = 0
    names = sorted(path.stem for path in cases.glob("*.in"))
    for name in names:
        expected = (cases / (name + ".out")).read_text(encoding="utf-8").encode("gbk")
        actual = dialogue((cases / (name + ".in")).read_bytes())
        if actual != expected:
            failures += 1
            print("FAIL %s\n--- expected:\n%s\n--- model:\n%s" % (
                name, expected.decode("gbk", "backslashreplace"), actual.decode("gbk", "backslashreplace")))
    # The reader's own worked figures.
    for text, bits in ((b"7.04", 0x40E147AE), (b"1000.00001", 0x447A0000),
                       (b"1000.00006103515625", 0x447A0001), (b"3.4028235e38", 0x7F7FFFFF),
                       (b"340282356779733661637539395458142568448", 0x7F800000),
                       (b"1e-46", 0), (b"1.4e-45", 1)):
        status, value = read_float(Stream(text))
        got = struct.unpack("<I", struct.pack("<f", value))[0] if not math.isinf(value) else 0x7F800000
        if status != STORED or got != bits:
            failures += 1
            print("FAIL reading %s: %s %#x, expected %#x" % (text, status, got, bits))
    print("%d failures in %d cases" % (failures, len(names)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
