// The form's rules (web/form_rules.js) under Node's test runner, against the
// native program, whose answers are the oracle:
// - the field grammar: each text the form takes, the native program reads
//   whole, with the answers of its plain spelling, and the form's own way of
//   asking the module gives those answers; each text it refuses, the
//   program does not read whole (but a share count with a point, which it
//   reads and the form refuses on purpose), and the form says the row's
//   message;
// - the break-even sell price, found by the form's own search driving the
//   WebAssembly program as the page does: the price shown is not a loss in
//   the native program's answers, and every cent below it down to a yuan
//   less (every cent, for a low price) is; "none" against a sample of
//   cents up to the bound;
// - the cents text the form types and the profit read back from the
//   program's answers, on their edge rows.
//
//   TRADECALC_NATIVE=build-dev/tradecalc TRADECALC_MODULE=build-wasm/tradecalc.wasm \
//     node --test tests/web/form_rules.test.mjs
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { answerLines } from "../../web/form_answers.js";
import {
  HIGHEST_CENTS, SHARE_COUNT, breakEvenCents, centsText, fieldProblem, notNegative, profitText,
} from "../../web/form_rules.js";

const NATIVE = process.env.TRADECALC_NATIVE;
const MODULE_PATH = process.env.TRADECALC_MODULE;
if (!NATIVE || !MODULE_PATH) {
  throw new Error("set TRADECALC_NATIVE to a native build's tradecalc and TRADECALC_MODULE to tradecalc.wasm");
}
const wasmModule = new WebAssembly.Module(readFileSync(MODULE_PATH));

// ---- The native program -------------------------------------------------------
const gbk = new TextDecoder("gbk");

// Everything the native program writes for `input` (bytes) and the end of
// input after it, as latin1 text: one character per byte, to split on bytes.
function nativeOutput(input) {
  const done = spawnSync(NATIVE, [], { input, maxBuffer: 1 << 30 });
  if (done.error) throw done.error;
  return done.stdout.toString("latin1");
}

// The prompt for the market: all the program writes on no input at all.
const PROMPT = nativeOutput(Buffer.alloc(0));
// What the program writes after the market's line, before it reads the
// trade line (the format and its example): all it writes on a market alone,
// as the end of input there ends it without a word more.
const BANNER = nativeOutput(Buffer.from("1\n")).slice(PROMPT.length);
assert.ok(nativeOutput(Buffer.from("1\n")).startsWith(PROMPT), "the native program does not open with its prompt");

// What each pass wrote after its banner, decoded from GBK, for `inputs`, a
// list of [market, trade line] typed one after another; null when the run's
// output is not one whole pass each (a line read otherwise than as a trade).
// These are the lines the form shows for the trade.
function nativePasses(inputs) {
  const input = Buffer.from(inputs.map(([market, line]) => market + "\n" + line + "\n").join(""), "utf8");
  const parts = nativeOutput(input).split(PROMPT);
  if (parts.length !== inputs.length + 2 || parts[0] !== "" || parts.at(-1) !== "") return null;
  const passes = parts.slice(1, -1);
  if (!passes.every((part) => part.startsWith(BANNER))) return null;
  return passes.map((part) => gbk.decode(Buffer.from(part.slice(BANNER.length), "latin1")));
}

// The native program's passes for trades [market, buy, sell, shares], which
// must all be whole.
function nativeAnswers(trades) {
  const passes = nativePasses(trades.map(([market, ...numbers]) => [market, numbers.join(",")]));
  assert.ok(passes, "the native program did not answer every trade in one pass");
  return passes;
}

// ---- The field grammar --------------------------------------------------------
const EXAMPLE = { buy: "7.04", sell: "7.25", shares: "1000" };
const FIELDS = ["buy", "sell", "shares"];

// [field, text, the English of the message the form shows, or null for a
// text it takes]. The messages' order pins fieldProblem's: an empty field
// first, then full-width characters, a comma, two numbers, a blank after a
// price, a point in a share count.
const GRAMMAR = [
  ["buy", "7.04", null], ["buy", "-3", null], ["buy", "+7.04", null], ["buy", ".5", null],
  ["buy", "5.", null], ["buy", "1e30", null], ["buy", "1E3", null], ["buy", "7.04e+0", null],
  ["buy", "704e-2", null], ["buy", "-.5e1", null], ["buy", "  7.04", null], ["buy", "007.04", null],
  ["buy", "0", null], ["buy", "1e39", null], ["sell", "7.25", null], ["sell", " 7.25", null],
  ["buy", "\t7.04", null],         // a tab is one of the C locale's blanks, skipped before a number
  ["sell", "\n\v\f\r 7.25", null],  // and so are these
  ["shares", "1000", null], ["shares", "-3", null], ["shares", "0", null], ["shares", "1e3", null],
  ["shares", "1000  ", null],      // blanks after the share count are left for the next read, which skips them
  ["shares", "  +1000", null], ["shares", "10000e-1", null], ["shares", "-0", null],
  ["buy", "", "enter a number"], ["buy", "   ", "enter a number"], ["shares", "", "enter a number"],
  ["buy", "７.０４", "full-width characters: use half-width ones"],
  ["buy", "7。04", "full-width characters: use half-width ones"],
  ["shares", "１０００", "full-width characters: use half-width ones"],
  ["buy", "7,04", "a comma is not a decimal point"], ["sell", "7,25", "a comma is not a decimal point"],
  ["shares", "1,000", "a comma is not a decimal point"],
  ["buy", "7.04 7.25", "one number only"], ["shares", "10 00", "one number only"],
  ["buy", "7.04 ", "no blank after the number"],   // the comma must follow a price directly
  ["sell", "7.25 ", "no blank after the number"], ["sell", "7.25\t", "no blank after the number"],
  // Read by the program, refused on purpose: not what a person means by a
  // number of shares.
  ["shares", "1000.5", "a share count has no decimal point"],
  ["shares", "1000.", "a share count has no decimal point"],
  ["shares", "1.5e3", "a share count has no decimal point"],
  ["buy", "abc", "not a number the program reads"], ["buy", "7.04x", "not a number the program reads"],
  ["buy", "1e", "not a number the program reads"],   // "%f" stores nothing for "1e"
  ["buy", "1e+", "not a number the program reads"], ["buy", "+", "not a number the program reads"],
  ["buy", "-", "not a number the program reads"], ["buy", ".", "not a number the program reads"],
  ["buy", "inf", "not a number the program reads"], ["buy", "nan", "not a number the program reads"],
  ["buy", "0x10", "not a number the program reads"], ["buy", "7..04", "not a number the program reads"],
  ["buy", "1e5e", "not a number the program reads"], ["sell", "买", "not a number the program reads"],
  ["sell", "e5", "not a number the program reads"], ["shares", "1e", "not a number the program reads"],
  ["shares", "1e3.5", "not a number the program reads"], ["shares", "1000x", "not a number the program reads"],
  ["shares", "abc", "not a number the program reads"],
];

// The number `text` as a plain decimal (no "+", no exponent, no blanks);
// null where it is not a decimal number.
function plainSpelling(text) {
  const parts = /^\s*([+-]?)([0-9]*)(?:\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?\s*$/.exec(text);
  if (!parts || (parts[2] + (parts[3] ?? "")) === "") return null;
  const digits = parts[2] + (parts[3] ?? "");
  const point = parts[2].length + Number(parts[4] ?? 0);
  let plain;
  if (point <= 0) plain = "0." + "0".repeat(-point) + digits;
  else if (point >= digits.length) plain = digits + "0".repeat(point - digits.length);
  else plain = digits.slice(0, point) + "." + digits.slice(point);
  plain = plain.replace(/^0+(?=[0-9])/, "");
  return (parts[1] === "-" ? "-" : "") + plain;
}

// Two passes before the one tried, with different numbers: a field the
// tried line does not store keeps one of these, and its answers show it.
const POISONS = [["1", "1.23,4.56,789"], ["2", "9.87,6.54,321"]];
const SENTINEL = ["1", "7.04,7.25,1000"];

// The native program's answers for the example with `text` in `field`, if
// it reads `text` whole as that field: a whole pass after either poison,
// the same answers after both; else null.
function wholeAnswers(field, text) {
  const line = FIELDS.map((name) => (name === field ? text : EXAMPLE[name])).join(",");
  const found = POISONS.map((poison) => nativePasses([poison, ["1", line], SENTINEL])?.[1] ?? null);
  return found[0] !== null && found[0] === found[1] ? found[0] : null;
}

test("the field grammar against the native program", async () => {
  const problems = [];
  for (const [field, text, message] of GRAMMAR) {
    const row = field + " " + JSON.stringify(text) + ": ";
    const problem = fieldProblem(field, text);
    if ((problem?.[1] ?? null) !== message) {
      problems.push(row + "the form says " + JSON.stringify(problem) + ", the row " + JSON.stringify(message));
    }
    const whole = wholeAnswers(field, text);
    const plain = plainSpelling(text);
    const readAsPlain = whole !== null && plain !== null && whole === wholeAnswers(field, plain);
    if (message === null && !readAsPlain) {
      problems.push(row + "taken, but the native program does not read it whole as " + plain);
    }
    if (message === null && readAsPlain) {
      // What the form then shows: the module's answers, asked as the form asks.
      const line = FIELDS.map((name) => (name === field ? text : EXAMPLE[name])).join(",");
      const [shown] = await answerLines(wasmModule, [["1", line]]);
      if (shown !== whole) problems.push(row + "the form would show " + JSON.stringify(shown) + ", the native program's " + JSON.stringify(whole));
    }
    const onPurpose = message === "a share count has no decimal point";
    if (onPurpose && !readAsPlain) problems.push(row + "refused on purpose, yet the program does not read it as " + plain);
    if (message !== null && !onPurpose && whole !== null) problems.push(row + "refused, yet the native program reads it whole");
    if (problem !== null && !/^[^\x00-\x7f]/.test(problem[0])) problems.push(row + "the message has no Chinese");
  }
  assert.deepEqual(problems, []);
});

test("the share-count pattern is the one the form applies", () => {
  // The Python tests generate share counts with SHARE_COUNT: it must refuse
  // and take what the form does.
  for (const [field, text, message] of GRAMMAR.filter(([field]) => field === "shares")) {
    assert.equal(SHARE_COUNT.test(text), message === null, field + " " + JSON.stringify(text));
  }
});

// ---- The break-even sell price ------------------------------------------------
// [market, buy, shares, why the row is here].
const BREAK_EVEN_TRADES = [
  ["1", "7.04", "1000", "Shanghai, a usual trade"],
  ["2", "7.04", "1000", "Shenzhen, a usual trade"],
  ["1", "100", "100", "a dearer share"],
  ["2", "0.01", "100", "the lowest price"],
  ["1", "7.04", "1", "one share: the charges outweigh the price"],
  ["2", "7.04", "1e-40", "the profit prints \"-0.000000\" at low prices: not a loss, so 0.01"],
  ["1", "7.04", "1e-40", "Shanghai's flat charges: a loss at any price"],
  ["2", "7.04", "-1000", "the profit falls as the price rises: 0.01 is the lowest"],
  ["1", "7.04", "0", "Shanghai's flat charges and nothing traded: none"],
  ["2", "7.04", "0", "Shenzhen, nothing traded"],
  ["1", "1e39", "1000", "an infinite buy price: every profit \"-inf\", none"],
  ["1", "7.04", "3e38", "amounts near single precision's limit: a loss at 0.01, \"inf\" from some yuan up"],
  ["2", "7.04", "3e38", "the same in Shenzhen"],
  ["2", "7.04", "34e37", "above single precision's limit: the profit \"inf\" or \"nan\""],
  ["1", "7.04", "-3e38", "a negative count near the limit"],
  ["2", "1e-40", "1e30", "a tiny price, a huge count"],
];

// Sell prices in cents for the native program's look at "none": every cent
// to 1.00, every yuan to 1,000, every 100 yuan to the bound, the last yuan
// below it.
function noneSample() {
  const cents = [];
  for (let c = 1; c <= 100; ++c) cents.push(c);
  for (let c = 200; c <= 100000; c += 100) cents.push(c);
  for (let c = 110000; c < HIGHEST_CENTS - 100; c += 10000) cents.push(c);
  for (let c = HIGHEST_CENTS - 100; c <= HIGHEST_CENTS; ++c) cents.push(c);
  return cents;
}

// Whether the native program's profit for the trade at each of `cents` is
// not negative.
function nativeNotNegative(market, buy, shares, cents) {
  return nativeAnswers(cents.map((c) => [market, buy, centsText(c), shares])).map((lines) => notNegative(profitText(lines)));
}

test("the break-even sell price against the native program's profits", async () => {
  const problems = [];
  for (const [market, buy, shares, why] of BREAK_EVEN_TRADES) {
    const row = [market, buy, shares].join(" ") + " (" + why + "): ";
    const shown = await breakEvenCents((cents) =>
      answerLines(wasmModule, cents.map((c) => [market, buy + "," + centsText(c) + "," + shares])));
    if (shown === null) {
      const sample = noneSample();
      const good = nativeNotNegative(market, buy, shares, sample).indexOf(true);
      if (good >= 0) problems.push(row + "none, but the profit at " + centsText(sample[good]) + " is not negative");
      continue;
    }
    // Every cent below a low price, else down to a yuan below it.
    const below = [];
    for (let c = shown <= 20000 ? 1 : shown - 100; c < shown; ++c) below.push(c);
    const [atShown, ...atBelow] = nativeNotNegative(market, buy, shares, [shown, ...below]);
    if (!atShown) problems.push(row + centsText(shown) + " shown, but it is a loss there");
    const last = atBelow.lastIndexOf(true);
    if (last >= 0) problems.push(row + centsText(shown) + " shown, but at " + centsText(below[last]) + " it is not a loss");
  }
  assert.deepEqual(problems, []);
});

// ---- The cents text and the profit read back --------------------------------------
test("the cents text", () => {
  // [cents, text]: the rows where a digit is padded or carried.
  const rows = [[1, "0.01"], [9, "0.09"], [10, "0.10"], [99, "0.99"], [100, "1.00"], [101, "1.01"],
                [12345, "123.45"], [HIGHEST_CENTS, "100000.00"]];
  for (const [cents, text] of rows) assert.equal(centsText(cents), text, String(cents));
});

test("every cent up to the bound is a single-precision number of its own", () => {
  // The program reads the sell price in single precision: two cents with the
  // same float would be one price to it, and the search could not tell them.
  let before = 0;
  for (let c = 1; c <= HIGHEST_CENTS; ++c) {
    const price = Math.fround(c / 100);
    if (!(price > before)) assert.fail(centsText(c) + " is the same float as the cent below");
    before = price;
  }
  // What the bound keeps out: just above 2^17 yuan, neighbouring cents meet.
  assert.equal(Math.fround(131072.01), Math.fround(131072.02));
});

test("the profit read back from the native program's answers", () => {
  // [trade, the amount as printed, whether the form counts it as no loss].
  const rows = [
    [["1", "7.04", "7.25", "1000"], "143.695039", true],
    [["2", "7.04", "7.25", "-1000"], "-145.695038", false],
    [["2", "7.04", "7.25", "1e-40"], "0.000000", true],
    [["2", "7.04", "0.01", "1e-40"], "-0.000000", true],  // a loss too small to show: breaks even
    [["1", "7.04", "0.01", "1e-40"], "-2.000000", false],
    [["1", "7.04", "7.25", "34e37"], "inf", true],
    [["1", "7.04", "7.25", "-3e38"], "-inf", false],
    [["1", "1e39", "1e39", "1000"], "nan", false],         // no number: not "not negative"
    [["1", "7.04", "0.01", "3e38"], "-2119117492273079752102420323161585221632.000000", false],
  ];
  const answers = nativeAnswers(rows.map(([trade]) => trade));
  rows.forEach(([trade, amount, counted], index) => {
    assert.equal(profitText(answers[index]), amount, trade.join(" "));
    assert.equal(notNegative(amount), counted, amount);
  });
});
