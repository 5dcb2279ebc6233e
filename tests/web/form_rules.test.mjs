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
import { GRAMMAR, POISONS, SENTINEL, SHARE_POINT, noneSample, plainSpelling } from "./form_grammar.mjs";
import {
  HIGHEST_CENTS, SHARE_COUNT, breakEvenCents, centsText, fieldProblem, notNegative, profitText,
} from "../../web/form_rules.js";
import { seeded } from "./seeded.mjs";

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
// These are the lines the form shows for the trade. native.py's
// Native.passes is the same oracle for the browser's tests, where the page
// sends GBK: this one, where no Python runs, sends UTF-8, the same bytes
// for every text the form takes (ASCII only; all else it refuses).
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
    // A share count written with a point the program reads: refused on
    // purpose. One with an input method's point is no number to it.
    const onPurpose = message === SHARE_POINT && plain !== null;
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

// ---- The field grammar on drawn texts -------------------------------------------
// Thousands of field texts drawn from what a person types or a paste
// brings, each tried in each field of the example: every text the form
// takes, the native program reads whole, with the answers of its plain
// spelling (after a pass with other numbers, so that a field it did not
// store shows), and the form's own asking of the module gives those
// answers, where a line read otherwise would be its "cannot run"; every
// text it refuses gets a message in Chinese and English, and one holding a
// character that an input method or a paste brings gets that character's
// fix, never the generic message. The form runs the program only on texts
// it takes, so no field's text can bring "cannot run".
const DRAWN_TEXTS = 4000;
const DRAW_SEED = 20261219;
// Trades asked about in one run of the native program.
const PER_RUN = 500;

// [weight, characters]: what a field text is drawn from.
const PIECES = [
  [30, "0123456789"], [6, "+-"], [6, "."], [4, "eE"],
  [6, "\t\n\v\f\r "],                                   // the C locale's blanks
  [8, "\u3000\u3002\uff0e\uff0c"],                      // an input method's space, full stops, comma
  [5, "０１２３４５６７８９＋－ｅＥ"],                      // its digits and signs
  [5, "\u00a0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200a\u200b\u2028\u2029" +
      "\u202f\u205f\ufeff"],                            // the other Unicode spaces a paste brings
  [2, ","], [2, "axinf买"],
];
const PIECES_WEIGHT = PIECES.reduce((sum, [weight]) => sum + weight, 0);
// A character the program does not read that an input method or a paste
// brings: a text holding one gets the message for the first such.
const BROUGHT =
  /[\u0085\u00a0\u1680\u180e\u2000-\u200d\u2028\u2029\u202f\u205f\u2060\u3000-\u3002\ufeff\uff01-\uff5e\uff61]/;

function drawText(random) {
  const pick = (characters) => characters[Math.floor(random() * characters.length)];
  const piece = () => {
    let roll = random() * PIECES_WEIGHT;
    for (const [weight, characters] of PIECES) {
      roll -= weight;
      if (roll < 0) return pick(characters);
    }
    return "0";
  };
  const digits = (most) => Array.from({ length: Math.floor(random() * most) }, () => pick("0123456789")).join("");
  const roll = random();
  // Free from the pieces.
  if (roll < 0.3) return Array.from({ length: Math.floor(random() * 9) }, piece).join("");
  // A number the program reads (a sign, digits and a point, an exponent of
  // two digits at most, C blanks around it now and then)...
  const whole = digits(5);
  const fraction = random() < 0.6 ? "." + digits(4) : "";
  let number = pick(["", "+", "-"]) + (whole === "" && fraction.length < 2 ? "7" : whole) + fraction;
  if (random() < 0.3) number += pick("eE") + pick(["", "+", "-"]) + (digits(3) || "1");
  const blanks = () => (random() < 0.3 ? pick("\t\n\v\f\r ") : "");
  number = blanks() + number + blanks();
  if (roll < 0.55) return number;
  // ... or one with a piece put in at its start, inside it or at its end.
  const at = pick([0, number.length, Math.floor(random() * (number.length + 1))]);
  return number.slice(0, at) + piece() + number.slice(at);
}

// The native program's passes for the trade `lines`, each after the second
// poison: one per line, null for a line it did not read as one whole pass.
function passesAfterPoison(lines) {
  const found = nativePasses(lines.flatMap((line) => [POISONS[1], ["1", line]]));
  if (found !== null) return found.filter((_, index) => index % 2 === 1);
  if (lines.length === 1) return [null];
  const half = Math.ceil(lines.length / 2);
  return [...passesAfterPoison(lines.slice(0, half)), ...passesAfterPoison(lines.slice(half))];
}

test("the field grammar against the native program, on drawn texts", async () => {
  const random = seeded(DRAW_SEED);
  const texts = [...new Set(Array.from({ length: DRAWN_TEXTS }, () => drawText(random)))];
  const problems = [];
  const taken = [];
  let refused = 0;
  let brought = 0;
  for (const text of texts) {
    for (const field of FIELDS) {
      const row = field + " " + JSON.stringify(text) + ": ";
      const problem = fieldProblem(field, text);
      if (problem === null) {
        taken.push([field, text]);
        continue;
      }
      ++refused;
      if (!/[\u4e00-\u9fff]/.test(problem[0]) || !/^[a-z]/.test(problem[1])) {
        problems.push(row + "refused with " + JSON.stringify(problem) + ", not a message in Chinese and English");
      }
      if (BROUGHT.test(text)) {
        ++brought;
        if (problem[1] === "not a number the program reads") problems.push(row + "the generic message, not the fix");
      }
    }
  }
  const line = (field, text) => FIELDS.map((name) => (name === field ? text : EXAMPLE[name])).join(",");
  for (let from = 0; from < taken.length; from += PER_RUN) {
    const part = taken.slice(from, from + PER_RUN);
    const read = passesAfterPoison(part.map(([field, text]) => line(field, text)));
    const plain = passesAfterPoison(part.map(([field, text]) => line(field, plainSpelling(text))));
    // What the form then shows, asked as the form asks the module: where a
    // line is not read as one pass this throws, as the form's "cannot run".
    let shown;
    try {
      shown = (await answerLines(wasmModule, part.flatMap(([field, text]) => [POISONS[1], ["1", line(field, text)]])))
        .filter((_, index) => index % 2 === 1);
    } catch (error) {
      problems.push("texts taken, but the form's run of them fails: " + error.message);
      shown = [];
    }
    part.forEach(([field, text], index) => {
      const row = field + " " + JSON.stringify(text) + ": taken, but ";
      if (read[index] === null) problems.push(row + "the native program does not read it as one whole pass");
      else if (read[index] !== plain[index]) problems.push(row + "its answers are not those of " + plainSpelling(text));
      else if (shown.length > 0 && shown[index] !== read[index]) problems.push(row + "the form would show other answers");
    });
  }
  assert.deepEqual(problems.slice(0, 20), [], problems.length + " of " + 3 * texts.length + " tries failed");
  // The draw reaches every kind: many texts taken in each field, many
  // refused, many of those for a character an input method or a paste brings.
  for (const field of FIELDS) {
    const count = taken.filter(([name]) => name === field).length;
    assert.ok(count >= 500, count + " texts taken in the " + field + " field");
  }
  assert.ok(refused >= 3000 && brought >= 2000, refused + " refused, " + brought + " for a brought character");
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
