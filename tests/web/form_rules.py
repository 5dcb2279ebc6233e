"""The form's rules as the page has them, for the Python tests: web/form_rules.js
imported by one Node process, asked for its values and to apply its
functions, so that no test keeps a copy of a rule that could drift from it;
and the form's grammar table the Node tests read too (form_grammar.mjs).

  HIGHEST_CENTS, ANNOUNCE_PAUSE_MS  the module's constants
  GRAMMAR                           [(field, text, message or None)]: the table
  POISONS, SENTINEL                 the passes around a tried line
  NONE_SAMPLE                       the cents at which a "none" is looked at
  plain_spelling(text)              a number as a plain decimal, None if none
  SHARE_COUNT                       its share-count pattern, compiled here
  cents_text(cents)                 centsText: a price in cents as typed
  profit_not_negative(lines)        notNegative(profitText(lines)): the
                                    form's reading of an answer's profit
  cents_texts, profits_not_negative the same for many, in one request
"""

import atexit
import json
import pathlib
import re
import subprocess

_HERE = pathlib.Path(__file__).resolve().parent
_MODULE = _HERE.parent.parent / "web" / "form_rules.js"
_GRAMMAR = _HERE / "form_grammar.mjs"
# One request a line, [name, [arguments, ...]]: a function's results for each
# list of arguments, or a value (a pattern as its source).
_SERVE = """
import * as rules from %s;
import * as grammar from %s;
import { createInterface } from "node:readline";
for await (const line of createInterface({ input: process.stdin })) {
  const [name, calls] = JSON.parse(line);
  const value = name in rules ? rules[name] : grammar[name];
  const answer = typeof value === "function" ? calls.map((args) => value(...args))
    : value instanceof RegExp ? value.source : value;
  process.stdout.write(JSON.stringify(answer ?? null) + "\\n");
}
""" % (json.dumps(_MODULE.as_uri()), json.dumps(_GRAMMAR.as_uri()))
_node = subprocess.Popen(["node", "--input-type=module", "-e", _SERVE], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, encoding="utf-8")
atexit.register(lambda: (_node.stdin.close(), _node.wait()))


def _ask(name, calls=None):
    _node.stdin.write(json.dumps([name, calls]) + "\n")
    _node.stdin.flush()
    answer = _node.stdout.readline()
    if not answer:
        raise RuntimeError("Node did not answer for %s from %s" % (name, _MODULE))
    return json.loads(answer)


HIGHEST_CENTS = _ask("HIGHEST_CENTS")
ANNOUNCE_PAUSE_MS = _ask("ANNOUNCE_PAUSE_MS")
# JavaScript's source reads the same in Python's re: classes, groups and
# escapes only; "$" before a line end is no difference, as line ends are
# blanks the pattern takes at the end anyway.
SHARE_COUNT = re.compile(_ask("SHARE_COUNT"))
GRAMMAR = [tuple(row) for row in _ask("GRAMMAR")]
POISONS = [tuple(poison) for poison in _ask("POISONS")]
SENTINEL = tuple(_ask("SENTINEL"))
NONE_SAMPLE = _ask("noneSample", [[]])[0]


def cents_texts(cents_list):
    return _ask("centsText", [[cents] for cents in cents_list])


def profits_not_negative(answers):
    return _ask("notNegative", [[amount] for amount in _ask("profitText", [[lines] for lines in answers])])


def cents_text(cents):
    return cents_texts([cents])[0]


def profit_not_negative(lines):
    return profits_not_negative([lines])[0]


def plain_spelling(text):
    return _ask("plainSpelling", [[text]])[0]
