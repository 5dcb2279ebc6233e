// Firefox for the page's tests: Debian's firefox-esr, headless, driven over
// WebDriver BiDi by puppeteer-core (pinned in package.json; it downloads no
// browser). firefox_bridge.py starts this script and speaks to it in JSON lines:
// one request a line on standard input, {"id", "op", ...}, and one answer a
// line on standard output, {"id", "value"} or {"id", "error"}. The first line
// out is {"version": ...}, once the browser is up.
//
//   node firefox_driver.mjs [--firefox /usr/bin/firefox-esr] [--width W --height H]
"use strict";

import { createInterface } from "node:readline";
import { parseArgs } from "node:util";
import puppeteer from "puppeteer-core";

const { values: options } = parseArgs({
  options: {
    firefox: { type: "string", default: "/usr/bin/firefox-esr" },
    width: { type: "string", default: "900" },
    height: { type: "string", default: "1000" },
  },
});

// The keys of WebDriver's key codes (the private-use characters Selenium's
// Keys holds), as puppeteer names them; the tests write keys that way for
// every engine. Shift and Control are held until given again. "\ue006"
// (the main keys' Enter, where "Enter" is the keypad's over BiDi) and the
// characters typed go as they are.
const KEY_NAMES = {
  "\ue003": "Backspace", "\ue004": "Tab", "\ue007": "Enter", "\ue00c": "Escape",
  "\ue010": "End", "\ue011": "Home", "\ue012": "ArrowLeft", "\ue013": "ArrowUp",
  "\ue014": "ArrowRight", "\ue015": "ArrowDown", "\ue017": "Delete",
};
const MODIFIERS = { "\ue008": "Shift", "\ue009": "Control" };

const browser = await puppeteer.launch({
  browser: "firefox",
  protocol: "webDriverBiDi",
  executablePath: options.firefox,
  headless: true,
  defaultViewport: { width: Number(options.width), height: Number(options.height) },
  // Lets a test's script put text on the clipboard without a click first:
  // headless Firefox keeps a clipboard of its own, which Ctrl-V pastes from.
  extraPrefsFirefox: { "dom.events.testing.asyncClipboard": true },
});
const page = (await browser.pages())[0] ?? (await browser.newPage());

// What the browser saw, since it started: every request, and every error
// the page's console or its scripts reported.
const requests = [];
const errors = [];
page.on("request", (request) => requests.push(request.url()));
page.on("console", (message) => {
  if (message.type() === "error") errors.push(message.text());
});
page.on("pageerror", (error) => errors.push(String(error)));

// A script's body run in the page with `args` as its arguments, awaited when
// it gives a promise. Sent as the text of a call, since the page's policy
// lets no script of the page's own build a function from text.
function run(body, args) {
  return page.evaluate(`(function () {\n${body}\n}).apply(null, ${JSON.stringify(args)})`);
}

// The ids of the radio buttons inside each group Firefox's accessibility
// names `name`, a sorted list per group: puppeteer's ARIA queries, which
// over BiDi ask the browser's accessibility locator for a role and a name
// (puppeteer's accessibility snapshot needs CDP, which Firefox lacks).
async function radiosInGroups(name) {
  const groups = await page.$$(`aria/${name}[role="group"]`);
  return Promise.all(groups.map(async (group) => {
    const radios = await group.$$('aria/[role="radio"]');
    return (await Promise.all(radios.map((radio) => radio.evaluate((element) => element.id)))).sort();
  }));
}

async function pressKeys(keys) {
  const held = new Set();
  for (const key of keys) {
    const modifier = MODIFIERS[key];
    if (modifier) {
      if (held.has(modifier)) {
        await page.keyboard.up(modifier);
        held.delete(modifier);
      } else {
        await page.keyboard.down(modifier);
        held.add(modifier);
      }
    } else {
      await page.keyboard.press(KEY_NAMES[key] ?? key);
    }
  }
  for (const modifier of held) await page.keyboard.up(modifier);
}

const operations = {
  async open({ url }) { await page.goto(url); },
  async script({ body, args }) { return run(body, args ?? []); },
  async keys({ keys }) { await pressKeys([...keys]); },
  async click({ selector }) { await page.click(selector); },
  async radiosInGroups({ name }) { return radiosInGroups(name); },
  async preload({ source }) { return (await page.evaluateOnNewDocument(source)).identifier; },
  async unpreload({ identifier }) { await page.removeScriptToEvaluateOnNewDocument(identifier); },
  async observed() { return { requests: requests.splice(0), errors: errors.splice(0) }; },
  async size({ width, height }) { await page.setViewport({ width, height }); },
  // The mouse's left button: pressed at one point, moved to another and
  // released; or clicked `clicks` times at a point.
  async drag({ start, end }) {
    await page.mouse.move(...start);
    await page.mouse.down();
    await page.mouse.move(...end);
    await page.mouse.up();
  },
  async clickAt({ x, y, clicks }) { await page.mouse.click(x, y, { count: clicks }); },
  async wheel({ deltaY }) { await page.mouse.wheel({ deltaY }); },
};

console.log(JSON.stringify({ version: await browser.version() }));
const input = createInterface({ input: process.stdin });
for await (const text of input) {
  const request = JSON.parse(text);
  if (request.op === "quit") break;
  let answer;
  try {
    answer = { id: request.id, value: (await operations[request.op](request)) ?? null };
  } catch (error) {
    answer = { id: request.id, error: String(error && error.message || error) };
  }
  console.log(JSON.stringify(answer));
}
await browser.close();
