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

// Resolves in a task of its own, after what the page has waiting (a frame
// due, a key): the break-even search pauses so before each run, so that the
// page takes keys meanwhile. A message, not a timer (nested timers wait 4 ms at least) nor
// scheduler.yield() (WebKit has none).
function pauseForPage() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(null);
  });
}

// Resolves in a task after the next frame is painted: the break-even
// search's first run waits so, as a message alone may come before the
// frame that paints the answer lines, and a run holds the page. A hidden
// page paints nothing and gets no frames: there it is a task alone.
function pauseAfterPaint() {
  if (document.visibilityState !== "visible") return pauseForPage();
  return new Promise((resolve) => requestAnimationFrame(() => pauseForPage().then(resolve)));
}

// ---- The answers ---------------------------------------------------------------
// The program's answers for the form as it stands, and the break-even price.
// Every change of the form starts a new generation; an answer is shown only
// if it belongs to the latest, and any change takes the answers away at
// once, so none is ever left beside inputs it no longer belongs to. The box
// of answers is busy while they are to come.
class FormAnswers {
  // `compileProgram()` resolves to the module; `onShown()` is called once
  // the latest answers are all shown.
  constructor(compileProgram, onShown) {
    this.compileProgram = compileProgram;
    this.onShown = onShown;
    this.answers = document.getElementById("answers");
    this.resultBox = document.getElementById("result");
    this.breakEvenBox = document.getElementById("break-even");
    this.formStatus = document.getElementById("form-status");
    this.generation = 0;
    this.breakEvens = new Map();  // "market buy shares" -> the answer, the last few
  }

  // The form changed: the answers shown go.
  change() {
    ++this.generation;
    this.resultBox.textContent = "";
    this.breakEvenBox.textContent = "";
  }

  // No answers are due: a field holds no number.
  none() {
    this.answers.setAttribute("aria-busy", "false");
  }

  // Asks the program about the trade [market, buy, sell, shares] and shows
  // its answers, unless the form changes first.
  ask(trade) {
    const mine = this.generation;
    this.answers.setAttribute("aria-busy", "true");
    this.show(mine, ...trade).catch((error) => {
      if (mine === this.generation) this.showFailure(error);
    });
  }

  async linesFor(trades) {
    return answerLines(await this.compileProgram(), trades);
  }

  async show(mine, market, buy, sell, shares) {
    const [lines] = await this.linesFor([[market, buy + "," + sell + "," + shares]]);
    if (mine !== this.generation) return;
    this.formStatus.textContent = "";
    this.resultBox.textContent = lines;
    const key = market + " " + buy + " " + shares;
    let cents = this.breakEvens.get(key);
    if (cents === undefined) {
      let pause = pauseAfterPaint;
      cents = await breakEvenCents(async (centsList) => {
        await pause();
        pause = pauseForPage;
        // A newer change of the form: this search's answer would be shown
        // beside no inputs. It stops (ask() ignores its failure).
        if (mine !== this.generation) throw new Error("the form has changed");
        return this.linesFor(centsList.map((price) => [market, buy + "," + centsText(price) + "," + shares]));
      });
      if (this.breakEvens.size >= 20) this.breakEvens.delete(this.breakEvens.keys().next().value);
      this.breakEvens.set(key, cents);
    }
    if (mine !== this.generation) return;
    this.showBreakEven(cents);
    this.answers.setAttribute("aria-busy", "false");
    this.onShown();
  }

  showBreakEven(cents) {
    if (cents === null) {
      showSaying(this.breakEvenBox, "保本卖出价: " + centsText(HIGHEST_CENTS) + " 元以内没有",
                 "break-even sell price: none up to " + centsText(HIGHEST_CENTS));
    } else {
      this.breakEvenBox.replaceChildren("保本卖出价 ", englishSpan("break-even sell price"), ": " + centsText(cents));
    }
  }

  showFailure(error) {
    showCannotRun(this.formStatus, error);
    this.answers.setAttribute("aria-busy", "false");
  }

  // Whether answers are still to come.
  coming() {
    return this.answers.getAttribute("aria-busy") === "true";
  }
}

// ---- Saying the answers ---------------------------------------------------------
// Says what the form shows, once typing has paused: the answers, or why there
// is none. While the answers are still coming, it waits for them.
class FormAnnouncer {
  constructor(fields, answers) {
    this.fields = fields;
    this.answers = answers;
    this.announcer = document.getElementById("announce");
    this.timer = 0;
    this.waiting = false;  // the pause came while the answers were coming
  }

  // The form changed: said after the pause, unless it changes again first.
  schedule() {
    this.cancel();
    this.timer = setTimeout(() => this.announce(), ANNOUNCE_PAUSE_MS);
  }

  cancel() {
    clearTimeout(this.timer);
  }

  // The answers came: said now if the pause came while they were coming.
  answersShown() {
    if (this.waiting) this.announce();
  }

  announce() {
    this.waiting = this.answers.coming();
    if (this.waiting) return;
    const copy = (element) => {
      const span = document.createElement("span");
      span.append(...[...element.childNodes].map((node) => node.cloneNode(true)));
      return span;
    };
    const said = [];
    for (const field of this.fields) {
      const note = document.getElementById(field.id + "-note");
      if (note.textContent !== "") said.push(copy(field.labels[0]), ": ", copy(note), "; ");
    }
    if (said.length === 0) said.push(this.answers.resultBox.textContent, copy(this.answers.breakEvenBox));
    this.announcer.replaceChildren(...said);
  }
}

// ---- The form ---------------------------------------------------------------------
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

export function startForm(compileProgram) {
  const formView = document.getElementById("form-view");
  const form = document.getElementById("trade-form");
  const fields = ["buy", "sell", "shares"].map((id) => document.getElementById(id));
  const marketChoices = [...document.querySelectorAll("input[name=market]")];
  const answers = new FormAnswers(compileProgram, () => announcer.answersShown());
  const announcer = new FormAnnouncer(fields, answers);

  // The form changed: the answers go, each field says whether it holds a
  // number, and when all do the program is asked.
  function update() {
    answers.change();
    let valid = true;
    for (const field of fields) {
      const problem = fieldProblem(field.id, field.value);
      showFieldProblem(field, problem);
      valid &&= problem === null;
    }
    announcer.schedule();
    if (!valid) answers.none();
    else answers.ask([marketChoices.find((choice) => choice.checked).value, ...fields.map((field) => field.value)]);
  }

  form.addEventListener("input", update);
  // A submission would leave the page (its policy forbids any): Enter moves
  // on to the next field instead, as a phone keyboard's "next" key does.
  form.addEventListener("submit", (event) => event.preventDefault());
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
    announcer.cancel();
    if (!formView.hidden && document.activeElement === document.body) fields[0].focus();
  }
  showFirstAnswers().catch((error) => answers.showFailure(error));
}
