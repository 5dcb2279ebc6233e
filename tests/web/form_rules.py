"""The form's rules the tests need, as the page has them."""

import re

# The page's bound on the break-even sell price, in cents.
HIGHEST_CENTS = 10000000
# The answers are said after this pause in typing (ms); keys closer
# together than this are one burst.
ANNOUNCE_PAUSE_MS = 600
# A share count the form takes.
COUNT = re.compile(r"^[\t\n\v\f\r ]*[+-]?[0-9]+(?:[eE][+-]?[0-9]+)?[\t\n\v\f\r ]*$")


def profit_not_negative(lines):
    """The page's rule for a printed profit: "nan" is no number; "-0.000000"
    is zero, not a loss."""
    amount = lines.rstrip("\n").split("\n")[-1]
    amount = re.search(r"[-+0-9.a-zA-Z]*$", amount).group(0)
    if "nan" in amount.lower():
        return False
    return not amount.startswith("-") or not re.search(r"[1-9]|inf", amount)


def cents_text(cents):
    return "%d.%02d" % (cents // 100, cents % 100)
