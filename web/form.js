// The form view: the market and the three numbers of a trade line in fields
// of their own, and the program's answers as they are typed. The form types
// for the person what they would type at the console, runs the same compiled
// program on it, and shows the lines it wrote; it computes no figure itself.
// The break-even sell price is found the same way, by asking the program
// about many sell prices.
"use strict";

// ---- The two views ------------------------------------------------------------
const consoleView = document.getElementById("console-view");
const formView = document.getElementById("form-view");
const viewLinks = { console: document.getElementById("show-console"), form: document.getElementById("show-form") };

// The view the address names: "#form" is the form, anything else the
// console. The links change the address; so do a bookmark and Back.
function showView() {
  const shown = location.hash === "#form" ? "form" : "console";
  consoleView.hidden = shown !== "console";
  formView.hidden = shown !== "form";
  for (const [view, link] of Object.entries(viewLinks)) {
    if (view === shown) link.setAttribute("aria-current", "page");
    else link.removeAttribute("aria-current");
  }
}
window.addEventListener("hashchange", showView);
showView();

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
const COUNT = new RegExp("^" + BLANKS + "[+-]?[0-9]+(?:[eE][+-]?[0-9]+)?" + BLANKS + "$");

// Why `text` is not one number the program reads whole in the field `id`
// ("buy", "sell", "shares"), as [Chinese, English]; null when it is.
function fieldProblem(id, text) {
  if ((id === "shares" ? COUNT : PRICE).test(text)) return null;
  const trimmed = text.replace(/^[\t\n\v\f\r ]+|[\t\n\v\f\r ]+$/g, "");
  if (trimmed === "") return ["请输入一个数", "enter a number"];
  if (/[\uff01-\uff5e\u3000\u3002]/.test(text)) return ["请用半角数字和符号", "full-width characters: use half-width ones"];
  if (text.includes(",")) return ["逗号不是小数点", "a comma is not a decimal point"];
  if (/[\t\n\v\f\r ]/.test(trimmed)) return ["只能输入一个数", "one number only"];
  if (id !== "shares" && trimmed !== text.trimStart()) return ["数后不能有空格", "no blank after the number"];
  if (id === "shares" && PRICE.test(trimmed)) return ["股数不带小数点", "a share count has no decimal point"];
  return ["不是程序能读的数", "not a number the program reads"];
}

// ---- Running the program on what a person would type ---------------------------
const fields = ["buy", "sell", "shares"].map((id) => document.getElementById(id));
const marketChoices = [...document.querySelectorAll("input[name=market]")];
const answers = document.getElementById("answers");
const resultBox = document.getElementById("result");
const breakEvenBox = document.getElementById("break-even");
const formStatus = document.getElementById("form-status");
const announcer = document.getElementById("announce");
const FORM_LINE_FEED = 0x0a;

// The program the form types into, started once and kept waiting at its
// first prompt, the market's, between the form's questions: each pass ends
// there again. Resolves to {session, prompt}: prompt the bytes of that
// prompt, what the program writes before its first read.
let formProgram = null;
function formSession() {
  if (formProgram === null) {
    formProgram = compileProgram().then(startProgram).then((session) => {
      const first = session.send(new Uint8Array(0), false);
      return { session, prompt: first.output.slice() };
    });
    formProgram.catch(() => (formProgram = null));
  }
  return formProgram;
}

// The answer lines the program writes for `trades`, a list of [market,
// "buy,sell,shares"] typed as a person types them at the console: the
// market's line, then the trade line, pass after pass. Resolves to one text
// per pass, its three lines as written (decoded from GBK). Each pass's lines
// are what the program wrote between its read at the start of the trade line
// and its read at the start of the next pass, less the prompt it writes
// before that read.
async function answerLines(trades) {
  const bytes = [];
  const passes = trades.map(([market, line]) => {
    bytes.push(market.charCodeAt(0), FORM_LINE_FEED);
    const start = bytes.length;
    for (const byte of encodeGbk(line)) bytes.push(byte);
    bytes.push(FORM_LINE_FEED);
    return [start, bytes.length];
  });
  const { session, prompt } = await formSession();
  const run = session.send(Uint8Array.from(bytes), false);
  const outputAt = new Map();
  for (let i = 0; i < run.reads.length; i += 2) {
    if (!outputAt.has(run.reads[i])) outputAt.set(run.reads[i], run.reads[i + 1]);
  }
  const decoder = new TextDecoder("gbk");
  return passes.map(([start, end], index) => {
    const from = outputAt.get(start);
    const to = outputAt.get(end) - prompt.length;
    // The pass must have come to the next prompt: else the program read the
    // line otherwise than the form meant, and its output is no answer; nor
    // is the program where the next question expects it, so it starts afresh.
    if (!(from <= to) || !run.output.subarray(to, to + prompt.length).every((byte, i) => byte === prompt[i])) {
      formProgram = null;
      throw new Error("the program did not answer the trade line " + JSON.stringify(trades[index][1]));
    }
    return decoder.decode(run.output.subarray(from, to));
  });
}

// The amount on an answer's last line (the profit), as the program wrote it.
function profitText(lines) {
  const last = lines.trimEnd().split("\n").pop();
  return /[-+0-9.a-zA-Z]*$/.exec(last)[0];
}

// Whether a printed profit is not negative: "nan" is no number, so it is
// not; "-0.000000" is zero, written with the sign of a loss too small to
// show, and is not negative: at that price the trade breaks even.
function notNegative(amount) {
  if (/nan/i.test(amount)) return false;
  return !amount.startsWith("-") || !/[1-9]|inf/i.test(amount);
}

// ---- The break-even sell price ------------------------------------------------
// Sell prices are tried in whole cents (the A-share tick) from 0.01 up to
// this bound, 100000.00 yuan: far above any share's price, and below 2^17,
// under which every cent is a single-precision number of its own (the
// program reads the sell price in single precision, and above 131072 two
// neighbouring cents can be the same number).
const HIGHEST_CENTS = 10000000;
// Sell prices asked about in one run of the program: three runs narrow the
// bound's ten million cents down to one (216^3 > 10^7).
const PROBES_PER_RUN = 216;
const breakEvens = new Map();  // "market buy shares" -> the answer, the last few

function centsText(cents) {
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
// probes is. The first probes are asked first (where a falling profit is not
// negative at 0.01, that is the lowest); then the search keeps the probe
// below the first that is not a loss, and that one above, and narrows the
// gap between them to one cent, asking about many prices in each run.
// The price it returns is not a loss and the cent below it is.
async function breakEvenCents(market, buy, shares) {
  const ask = async (centsList) => {
    const texts = await answerLines(centsList.map((cents) => [market, buy + "," + centsText(cents) + "," + shares]));
    return texts.map((text) => notNegative(profitText(text)));
  };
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

// ---- The answers as they are typed ---------------------------------------------
// Every change of the form starts a new generation; an answer is shown only
// if it belongs to the latest, and any change takes the answers away at once,
// so none is ever left beside inputs it no longer belongs to.
let generation = 0;
let announceTimer = 0;
// The answers are said once typing has paused this long (ms): long enough
// to pass between keys, short enough to follow the last one.
const ANNOUNCE_PAUSE_MS = 600;

function marketValue() {
  return marketChoices.find((choice) => choice.checked).value;
}

// Shows `problem` ([Chinese, English] or null) beside `field`, which names it
// as invalid for screen readers.
function showFieldProblem(field, problem) {
  const note = document.getElementById(field.id + "-note");
  if (problem === null) {
    field.removeAttribute("aria-invalid");
    note.textContent = "";
    return;
  }
  field.setAttribute("aria-invalid", "true");
  note.replaceChildren(problem[0] + " ", englishSpan(problem[1]));
}

function englishSpan(text) {
  const span = document.createElement("span");
  span.lang = "en";
  span.textContent = "(" + text + ")";
  return span;
}

// The form changed: the answers go, each field says whether it holds a
// number, and when all do the program is asked.
function update() {
  const mine = ++generation;
  resultBox.textContent = "";
  breakEvenBox.textContent = "";
  let valid = true;
  for (const field of fields) {
    const problem = fieldProblem(field.id, field.value);
    showFieldProblem(field, problem);
    valid &&= problem === null;
  }
  clearTimeout(announceTimer);
  announceTimer = setTimeout(announce, ANNOUNCE_PAUSE_MS);
  if (!valid) {
    answers.setAttribute("aria-busy", "false");
    return;
  }
  answers.setAttribute("aria-busy", "true");
  const [buy, sell, shares] = fields.map((field) => field.value);
  const market = marketValue();
  showAnswers(mine, market, buy, sell, shares).catch((error) => {
    if (mine !== generation) return;
    formStatus.replaceChildren("无法运行 ", englishSpan("cannot run: " + error));
    answers.setAttribute("aria-busy", "false");
  });
}

async function showAnswers(mine, market, buy, sell, shares) {
  const [lines] = await answerLines([[market, buy + "," + sell + "," + shares]]);
  if (mine !== generation) return;
  formStatus.textContent = "";
  resultBox.textContent = lines;
  const key = market + " " + buy + " " + shares;
  let cents = breakEvens.get(key);
  if (cents === undefined) {
    cents = await breakEvenCents(market, buy, shares);
    if (breakEvens.size >= 20) breakEvens.delete(breakEvens.keys().next().value);
    breakEvens.set(key, cents);
  }
  if (mine !== generation) return;
  if (cents === null) {
    breakEvenBox.replaceChildren("保本卖出价: " + centsText(HIGHEST_CENTS) + " 元以内没有 ",
                                 englishSpan("break-even sell price: none up to " + centsText(HIGHEST_CENTS)));
  } else {
    breakEvenBox.replaceChildren("保本卖出价 ", englishSpan("break-even sell price"), ": " + centsText(cents));
  }
  answers.setAttribute("aria-busy", "false");
  if (pendingAnnouncement) announce();
}

// Says what the form shows now, once: the answers, or why there is none.
// While the answers are still coming, it waits for them.
let pendingAnnouncement = false;
function announce() {
  pendingAnnouncement = answers.getAttribute("aria-busy") === "true";
  if (pendingAnnouncement) return;
  const copy = (element) => {
    const span = document.createElement("span");
    span.append(...[...element.childNodes].map((node) => node.cloneNode(true)));
    return span;
  };
  const said = [];
  for (const field of fields) {
    const note = document.getElementById(field.id + "-note");
    if (note.textContent !== "") said.push(copy(field.labels[0]), ": ", copy(note), "; ");
  }
  if (said.length === 0) said.push(resultBox.textContent, copy(breakEvenBox));
  announcer.replaceChildren(...said);
}

document.getElementById("trade-form").addEventListener("input", update);
// A submission would leave the page (its policy forbids any): Enter moves on
// to the next field instead, as a phone keyboard's "next" key does.
document.getElementById("trade-form").addEventListener("submit", (event) => event.preventDefault());
fields.forEach((field, index) => {
  field.addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || event.isComposing || event.keyCode === 229) return;
    event.preventDefault();
    if (index + 1 < fields.length) fields[index + 1].focus();
  });
});

// The first answers, for the example the form opens with, without a word:
// nothing has been typed yet. Opened on the form, the focus is on its first
// field, as the console's is on its line.
async function startForm() {
  await compileProgram();
  update();
  clearTimeout(announceTimer);
  if (!formView.hidden && document.activeElement === document.body) fields[0].focus();
}
startForm().catch((error) => {
  formStatus.replaceChildren("无法运行 ", englishSpan("cannot run: " + error));
  answers.setAttribute("aria-busy", "false");
});
