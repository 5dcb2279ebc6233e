// The form view: the market and the three numbers of a trade line in fields
// of their own, and the program's answers as they are typed. The form types
// for the person what they would type at the console, runs the same compiled
// program on it, and shows the lines it wrote; it computes no figure itself.
// The break-even sell price is found the same way, by asking the program
// about many sell prices.
//
// Exports startForm(compileProgram): wires the form up and shows the first
// answers, for the example it opens with.
import { answerLines } from "./form_answers.js";
import { ANNOUNCE_PAUSE_MS, HIGHEST_CENTS, breakEvenCents, centsText, fieldProblem } from "./form_rules.js";
import { englishSpan, isInputMethodKey, showCannotRun, showSaying } from "./view_parts.js";

// ---- The answers as they are typed ---------------------------------------------
export function startForm(compileProgram) {
  const formView = document.getElementById("form-view");
  const fields = ["buy", "sell", "shares"].map((id) => document.getElementById(id));
  const marketChoices = [...document.querySelectorAll("input[name=market]")];
  const answers = document.getElementById("answers");
  const resultBox = document.getElementById("result");
  const breakEvenBox = document.getElementById("break-even");
  const formStatus = document.getElementById("form-status");
  const announcer = document.getElementById("announce");
  const breakEvens = new Map();  // "market buy shares" -> the answer, the last few
  // Every change of the form starts a new generation; an answer is shown
  // only if it belongs to the latest, and any change takes the answers away
  // at once, so none is ever left beside inputs it no longer belongs to.
  let generation = 0;
  let announceTimer = 0;
  // Said once the answers come, when the pause came while they were coming.
  let pendingAnnouncement = false;

  const ask = async (trades) => answerLines(await compileProgram(), trades);

  // Resolves in a task of its own, after what the page has waiting (a frame
  // to paint, a key): the break-even search pauses so before each run, so
  // that the answers shown before it are painted and the page takes keys
  // meanwhile. A message, not a timer (nested timers wait 4 ms at least) nor
  // scheduler.yield() (WebKit has none).
  function pauseForPage() {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = resolve;
      channel.port2.postMessage(null);
    });
  }

  function marketValue() {
    return marketChoices.find((choice) => choice.checked).value;
  }

  // Shows `problem` ([Chinese, English] or null) beside `field`, which names
  // it as invalid for screen readers.
  function showFieldProblem(field, problem) {
    const note = document.getElementById(field.id + "-note");
    if (problem === null) {
      field.removeAttribute("aria-invalid");
      note.textContent = "";
      return;
    }
    field.setAttribute("aria-invalid", "true");
    showSaying(note, ...problem);
  }

  function showFailure(error) {
    showCannotRun(formStatus, error);
    answers.setAttribute("aria-busy", "false");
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
      if (mine === generation) showFailure(error);
    });
  }

  async function showAnswers(mine, market, buy, sell, shares) {
    const [lines] = await ask([[market, buy + "," + sell + "," + shares]]);
    if (mine !== generation) return;
    formStatus.textContent = "";
    resultBox.textContent = lines;
    const key = market + " " + buy + " " + shares;
    let cents = breakEvens.get(key);
    if (cents === undefined) {
      cents = await breakEvenCents(async (centsList) => {
        await pauseForPage();
        // A newer change of the form: this search's answer would be shown
        // beside no inputs. It stops (update() ignores its failure).
        if (mine !== generation) throw new Error("the form has changed");
        return ask(centsList.map((price) => [market, buy + "," + centsText(price) + "," + shares]));
      });
      if (breakEvens.size >= 20) breakEvens.delete(breakEvens.keys().next().value);
      breakEvens.set(key, cents);
    }
    if (mine !== generation) return;
    if (cents === null) {
      showSaying(breakEvenBox, "保本卖出价: " + centsText(HIGHEST_CENTS) + " 元以内没有",
                 "break-even sell price: none up to " + centsText(HIGHEST_CENTS));
    } else {
      breakEvenBox.replaceChildren("保本卖出价 ", englishSpan("break-even sell price"), ": " + centsText(cents));
    }
    answers.setAttribute("aria-busy", "false");
    if (pendingAnnouncement) announce();
  }

  // Says what the form shows now, once: the answers, or why there is none.
  // While the answers are still coming, it waits for them.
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
  // A submission would leave the page (its policy forbids any): Enter moves
  // on to the next field instead, as a phone keyboard's "next" key does.
  document.getElementById("trade-form").addEventListener("submit", (event) => event.preventDefault());
  fields.forEach((field, index) => {
    field.addEventListener("keydown", (event) => {
      if (event.key !== "Enter" || isInputMethodKey(event)) return;
      event.preventDefault();
      if (index + 1 < fields.length) fields[index + 1].focus();
    });
  });

  // The first answers, for the example the form opens with, without a word:
  // nothing has been typed yet. Opened on the form, the focus is on its
  // first field, as the console's is on its line.
  async function showFirstAnswers() {
    await compileProgram();
    update();
    clearTimeout(announceTimer);
    if (!formView.hidden && document.activeElement === document.body) fields[0].focus();
  }
  showFirstAnswers().catch(showFailure);
}
