// The form's rules that need no page: which field texts the program reads as
// one number and what the form says of the others, how a sell price in cents
// is written, how an answer's profit is read, and the search for the
// break-even sell price, which asks the program through a function it is
// given, so that the page and Node drive it alike.
//
// Exports fieldProblem, SHARE_COUNT, centsText, profitText, notNegative,
// breakEvenCents, HIGHEST_CENTS and ANNOUNCE_PAUSE_MS.

// ---- What the program reads as one number -----------------------------------
// The trade read takes each number with "%f": blanks before it skipped, then
// an optional sign, digits with an optional "." among them (at least one
// digit), and an optional exponent: "e" or "E", an optional sign and at
// least one digit ("1e" stores nothing). It takes nothing else: no "inf",
// no "nan", no hexadecimal, no full-width digit. After the buy and the sell
// price comes the comma, which must follow the number directly; after the
// share count the line end, and blanks before it are left for the next read,
// which skips them. So blanks may lead every field and trail the share
// count only. The share count is read with "%f" too, but a count with a
// point is not what a person means by a number of shares: the form takes
// whole counts, written without a point.
const BLANKS = "[\\t\\n\\v\\f\\r ]*";  // the C locale's whitespace
const PRICE = new RegExp("^" + BLANKS + "[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$");
export const SHARE_COUNT = new RegExp("^" + BLANKS + "[+-]?[0-9]+(?:[eE][+-]?[0-9]+)?" + BLANKS + "$");

// What a Chinese input method types in full-width mode, or a paste brings,
// that the program does not read, each with the fix its message names.
// Spaces that are not the C locale's blanks, at which the program stops:
// the ideographic space (full-width mode's space bar), and the others, no
// blank to the program either: the no-break space, the typographic widths,
// the zero-width ones, the line and paragraph separators, the narrow
// no-break space, the mathematical space, the word joiner, the byte order
// mark, the next-line and Mongolian vowel separator controls.
const IDEOGRAPHIC_SPACE = "\u3000";
const OTHER_SPACE = /[\u0085\u00a0\u1680\u180e\u2000-\u200d\u2028\u2029\u202f\u205f\u2060\ufeff]/;
// In place of ".": the ideographic full stop, the full-width point and the
// half-width ideographic full stop.
const OTHER_POINT = /[\u3002\uff0e\uff61]/;
// In place of ",": the full-width comma and the ideographic comma.
const OTHER_COMMA = /[\uff0c\u3001]/;
// The other full-width forms of ASCII's characters: digits, signs, "e".
const FULL_WIDTH = /[\uff01-\uff5e]/;

const ENTER_A_NUMBER = ["请输入一个数", "enter a number"];
const COMMA = ["逗号不是小数点", "a comma is not a decimal point"];
const SHARE_POINT = ["股数不带小数点", "a share count has no decimal point"];
const HALF_WIDTH_POINT = ["请用半角小数点 \".\"", "use the half-width point \".\""];

// Whether `c` is a space of any kind: one of the C locale's blanks or one of
// the others.
function isSpace(c) {
  return /[\t\n\v\f\r ]/.test(c) || c === IDEOGRAPHIC_SPACE || OTHER_SPACE.test(c);
}

// The message for the space `text[index]`, not one of the C locale's, in
// the field `id`: where a blank may stand (before the number, or after a
// share count) a half-width space is a fix as well as deleting it;
// elsewhere only deleting it is.
function spaceProblem(id, text, index) {
  const before = [...text.slice(0, index)].every(isSpace);
  const after = [...text.slice(index + 1)].every(isSpace);
  const blankFits = before || (id === "shares" && after);
  if (text[index] === IDEOGRAPHIC_SPACE) {
    return blankFits
      ? ["全角空格: 请改用半角空格或删去", "a full-width space: use a half-width space or delete it"]
      : ["全角空格: 请删去", "a full-width space: delete it"];
  }
  return blankFits
    ? ["特殊空格: 请改用普通空格或删去", "a special space: use a plain space or delete it"]
    : ["特殊空格: 请删去", "a special space: delete it"];
}

// The message for the first character of `text` in the field `id` that an
// input method or a paste brings in place of what the program reads; null
// when there is none.
function inputMethodProblem(id, text) {
  for (let index = 0; index < text.length; ++index) {
    const c = text[index];
    if (c === IDEOGRAPHIC_SPACE || OTHER_SPACE.test(c)) return spaceProblem(id, text, index);
    if (OTHER_POINT.test(c)) return id === "shares" ? SHARE_POINT : HALF_WIDTH_POINT;
    if (OTHER_COMMA.test(c)) return COMMA;
    if (FULL_WIDTH.test(c)) return ["请用半角数字和符号", "full-width characters: use half-width ones"];
  }
  return null;
}

// Why `text` is not one number the program reads whole in the field `id`
// ("buy", "sell", "shares"), as [Chinese, English]; null when it is. Each
// message names what to type instead, the first character that needs it
// deciding where there are several.
export function fieldProblem(id, text) {
  if ((id === "shares" ? SHARE_COUNT : PRICE).test(text)) return null;
  if ([...text].every(isSpace)) return ENTER_A_NUMBER;
  const typed = inputMethodProblem(id, text);
  if (typed !== null) return typed;
  const trimmed = text.replace(/^[\t\n\v\f\r ]+|[\t\n\v\f\r ]+$/g, "");
  if (text.includes(",")) return COMMA;
  if (/[\t\n\v\f\r ]/.test(trimmed)) return ["只能输入一个数", "one number only"];
  if (id !== "shares" && trimmed !== text.replace(/^[\t\n\v\f\r ]+/, "")) {
    return ["数后不能有空格", "no blank after the number"];
  }
  if (id === "shares" && PRICE.test(trimmed)) return SHARE_POINT;
  return ["不是程序能读的数", "not a number the program reads"];
}

// ---- Reading the answers ------------------------------------------------------
// The amount on an answer's last line (the profit), as the program wrote it.
export function profitText(lines) {
  const last = lines.trimEnd().split("\n").pop();
  return /[-+0-9.a-zA-Z]*$/.exec(last)[0];
}

// Whether a printed profit is not negative: "nan" is no number, so it is
// not; "-0.000000" is zero, written with the sign of a loss too small to
// show, and is not negative: at that price the trade breaks even.
export function notNegative(amount) {
  if (/nan/i.test(amount)) return false;
  return !amount.startsWith("-") || !/[1-9]|inf/i.test(amount);
}

// ---- The break-even sell price ------------------------------------------------
// Sell prices are tried in whole cents (the A-share tick) from 0.01 up to
// this bound, 100000.00 yuan: far above any share's price, and below 2^17,
// under which every cent is a single-precision number of its own (the
// program reads the sell price in single precision, and above 131072 two
// neighbouring cents can be the same number).
export const HIGHEST_CENTS = 10000000;
// Sell prices asked about in one run of the program: three runs narrow the
// bound's ten million cents down to one (216^3 > 10^7).
const PROBES_PER_RUN = 216;

// A price in cents as the form types it: yuan, a point, two digits.
export function centsText(cents) {
  return Math.floor(cents / 100) + "." + String(cents % 100).padStart(2, "0");
}

// The first sell prices asked about: 0.01, then each about 7.8% above the
// one before, up to the bound. The profit mostly rises with the sell price
// for a positive share count (and falls for a negative one), but not where
// its amounts overflow: with a share count near single precision's limit it
// is a loss at 0.01, not one from some yuan up, and "-inf" again above, so
// a look at the bound's two ends alone would say there is none. Such a
// stretch spans prices in proportion to each other, so this first look
// steps in proportion.
function firstProbes() {
  const ratio = Math.pow(HIGHEST_CENTS, 1 / (PROBES_PER_RUN - 1));
  const probes = [1];
  for (let i = 1; i < PROBES_PER_RUN; ++i) {
    const cents = Math.min(HIGHEST_CENTS, Math.round(Math.pow(ratio, i)));
    if (cents > probes[probes.length - 1]) probes.push(cents);
  }
  if (probes[probes.length - 1] < HIGHEST_CENTS) probes.push(HIGHEST_CENTS);
  return probes;
}

// Resolves to the lowest sell price in cents, 1..HIGHEST_CENTS, at which the
// program's printed profit is not negative, or null when none of the first
// probes is. `answersAt(centsList)` resolves to the program's answer lines
// for the trade sold at each of those prices, in one run. The first probes
// are asked first (where a falling profit is not negative at 0.01, that is
// the lowest); then the search keeps the probe below the first that is not
// a loss, and that one above, and narrows the gap between them to one cent,
// asking about many prices in each run. The price it returns is not a loss
// and the cent below it is.
export async function breakEvenCents(answersAt) {
  const ask = async (centsList) => (await answersAt(centsList)).map((text) => notNegative(profitText(text)));
  const start = firstProbes();
  const found = (await ask(start)).indexOf(true);
  if (found === 0) return 1;
  if (found < 0) return null;
  let low = start[found - 1];
  let high = start[found];
  while (high - low > 1) {
    const step = Math.ceil((high - low) / PROBES_PER_RUN);
    const probes = [];
    for (let cents = low + step; cents < high; cents += step) probes.push(cents);
    const ok = await ask(probes);
    const first = ok.indexOf(true);
    if (first >= 0) high = probes[first];
    low = first > 0 ? probes[first - 1] : first < 0 ? (probes[probes.length - 1] ?? low) : low;
  }
  return high;
}

// ---- Saying the answers -------------------------------------------------------
// The answers are said once typing has paused this long (ms): long enough
// to pass between keys, short enough to follow the last one.
export const ANNOUNCE_PAUSE_MS = 600;
