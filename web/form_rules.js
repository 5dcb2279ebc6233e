// The form's rules that need no page: which field texts the program reads as
// one number and what the form says of the others, how a sell price in cents
// is written, how an answer's profit is read, and the search for the
// break-even sell price, which asks the program through a function it is
// given, so that the page and Node drive it alike.
//
// Exports fieldProblem, SHARE_COUNT, centsText, profitText, notNegative,
// breakEvenCents, HIGHEST_CENTS, PROBES_PER_RUN and ANNOUNCE_PAUSE_MS.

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

// Why `text` is not one number the program reads whole in the field `id`
// ("buy", "sell", "shares"), as [Chinese, English]; null when it is.
export function fieldProblem(id, text) {
  if ((id === "shares" ? SHARE_COUNT : PRICE).test(text)) return null;
  const trimmed = text.replace(/^[\t\n\v\f\r ]+|[\t\n\v\f\r ]+$/g, "");
  if (trimmed === "") return ["请输入一个数", "enter a number"];
  if (/[\uff01-\uff5e\u3000\u3002]/.test(text)) return ["请用半角数字和符号", "full-width characters: use half-width ones"];
  if (text.includes(",")) return ["逗号不是小数点", "a comma is not a decimal point"];
  if (/[\t\n\v\f\r ]/.test(trimmed)) return ["只能输入一个数", "one number only"];
  if (id !== "shares" && trimmed !== text.trimStart()) return ["数后不能有空格", "no blank after the number"];
  if (id === "shares" && PRICE.test(trimmed)) return ["股数不带小数点", "a share count has no decimal point"];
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
export const PROBES_PER_RUN = 216;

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
