// The form's grammar as a table, the one both the Node tests
// (form_rules.test.mjs) and the browser's (test_form.py, through
// form_rules.py) read: each row a field, a text typed into it, and the
// message the form shows for it; the passes around a tried line that show
// a field it did not store; the sell prices at which "none up to the
// bound" is looked at; a number's plain spelling.
import { HIGHEST_CENTS } from "../../web/form_rules.js";

// [field, text, the English of the message the form shows, or null for a
// text it takes]. The messages' order pins fieldProblem's: an empty field
// (blanks of any kind only) first, then what an input method or a paste
// brings (the first such character deciding), a comma, two numbers, a
// blank after a price, a point in a share count.
export const FULL_WIDTH_SPACE_FITS = "a full-width space: use a half-width space or delete it";
export const FULL_WIDTH_SPACE = "a full-width space: delete it";
export const OTHER_SPACE_FITS = "a special space: use a plain space or delete it";
export const OTHER_SPACE = "a special space: delete it";
export const HALF_WIDTH_POINT = 'use the half-width point "."';
export const HALF_WIDTH = "full-width characters: use half-width ones";
export const COMMA = "a comma is not a decimal point";
export const SHARE_POINT = "a share count has no decimal point";
export const GRAMMAR = [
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
  ["shares", "１０００", "full-width characters: use half-width ones"],
  // What a Chinese input method types in full-width mode, at the start,
  // inside and at the end of a number: each names its own fix. The
  // ideographic space: a half-width space where a blank may stand (before
  // any number, after a share count), else delete it.
  ["buy", "\u30007.04", FULL_WIDTH_SPACE_FITS], ["buy", "7\u3000.04", FULL_WIDTH_SPACE],
  ["buy", "7.04\u3000", FULL_WIDTH_SPACE], ["sell", "\u3000 7.25", FULL_WIDTH_SPACE_FITS],
  ["shares", "\u30001000", FULL_WIDTH_SPACE_FITS], ["shares", "10\u300000", FULL_WIDTH_SPACE],
  ["shares", "1000\u3000", FULL_WIDTH_SPACE_FITS], ["shares", "1000 \u3000", FULL_WIDTH_SPACE_FITS],
  ["buy", "\u3000", "enter a number"], ["shares", " \u3000 ", "enter a number"],
  // The ideographic full stop and the full-width point for the point; in a
  // share count, which has no point, the share count's own message.
  ["buy", "7。04", HALF_WIDTH_POINT], ["buy", "。5", HALF_WIDTH_POINT], ["sell", "7。", HALF_WIDTH_POINT],
  ["buy", "7．04", HALF_WIDTH_POINT], ["sell", "．25", HALF_WIDTH_POINT], ["sell", "7．", HALF_WIDTH_POINT],
  ["buy", "7\uff6104", HALF_WIDTH_POINT],  // the half-width ideographic full stop
  ["shares", "1000。5", SHARE_POINT], ["shares", "1000．", SHARE_POINT], ["shares", "。5", SHARE_POINT],
  // The full-width and the ideographic comma: a comma is no point.
  ["buy", "7，04", COMMA], ["buy", "，704", COMMA], ["sell", "7.25，", COMMA], ["shares", "1，000", COMMA],
  ["sell", "7\u300125", COMMA],
  // Full-width digits, signs and "e".
  ["buy", "７.04", HALF_WIDTH], ["buy", "7.0４", HALF_WIDTH], ["sell", "＋7.25", HALF_WIDTH],
  ["sell", "－7.25", HALF_WIDTH], ["buy", "7.04ｅ1", HALF_WIDTH], ["shares", "1000Ｅ1", HALF_WIDTH],
  // The first such character decides.
  ["buy", "７。０４", HALF_WIDTH], ["buy", "7。０４", HALF_WIDTH_POINT],
  ["buy", "\u30007，04", FULL_WIDTH_SPACE_FITS],
  // Other Unicode spaces, as a paste brings them: no blank to the program.
  ["buy", "\u00a07.04", OTHER_SPACE_FITS], ["buy", "7.04\u00a0", OTHER_SPACE], ["sell", "7\u2009.25", OTHER_SPACE],
  ["shares", "1000\u00a0", OTHER_SPACE_FITS], ["shares", "1\u202f000", OTHER_SPACE],
  ["buy", "\ufeff7.04", OTHER_SPACE_FITS], ["sell", "7.25\u205f", OTHER_SPACE], ["buy", "7.0\u200b4", OTHER_SPACE],
  ["shares", "\u20031000", OTHER_SPACE_FITS], ["sell", "\u2028", "enter a number"],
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

// Two passes before the one tried, with different numbers: a field the
// tried line does not store keeps one of these, and its answers show it.
export const POISONS = [["1", "1.23,4.56,789"], ["2", "9.87,6.54,321"]];
export const SENTINEL = ["1", "7.04,7.25,1000"];

// Sell prices in cents at which a "none" shown is looked at: every cent
// to 1.00, every yuan to 1,000, every 100 yuan to the bound, the last yuan
// below it.
export function noneSample() {
  const cents = [];
  for (let c = 1; c <= 100; ++c) cents.push(c);
  for (let c = 200; c <= 100000; c += 100) cents.push(c);
  for (let c = 110000; c < HIGHEST_CENTS - 100; c += 10000) cents.push(c);
  for (let c = HIGHEST_CENTS - 100; c <= HIGHEST_CENTS; ++c) cents.push(c);
  return cents;
}

// The number `text` as a plain decimal (no "+", no exponent, no blanks: the
// C locale's, the only ones the program skips); null where it is not a
// decimal number.
export function plainSpelling(text) {
  const parts = /^[\t\n\v\f\r ]*([+-]?)([0-9]*)(?:\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?[\t\n\v\f\r ]*$/.exec(text);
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
