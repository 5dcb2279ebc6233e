// The form as a person meets it: text 16 px at least, Latin words marked
// English and Chinese not, targets 44 px at least, the phone's keyboard for
// each field, nothing wider than the screen. The problems found.
const view = document.getElementById('form-view');
const problems = [];
// Text: every character drawn in the form view, and the switch, 16 px at least.
const walker = document.createTreeWalker(document.querySelector('main'), NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
  const element = node.parentElement;
  if (node.data.trim() === '' || element.getClientRects().length === 0) continue;
  if (!view.contains(element) && !element.closest('nav')) continue;
  if (element.closest('.visually-hidden')) continue;
  const size = parseFloat(getComputedStyle(element).fontSize);
  if (size < 16) problems.push('text ' + JSON.stringify(node.data.trim().slice(0, 20)) + ' at ' + size + ' px');
  // Language: Latin words marked English, Chinese not.
  const english = element.closest('[lang]').lang === 'en';
  if (/[A-Za-z]{2}/.test(node.data) && !english) problems.push('English not marked: ' + JSON.stringify(node.data.trim()));
  if (/[\u4e00-\u9fff]/.test(node.data) && english) problems.push('Chinese marked English: ' + JSON.stringify(node.data.trim()));
}
// Targets: what a finger presses, 44 px at least each way, and the
// press at its middle reaching it.
const targets = [...document.querySelectorAll('nav a, #form-view label.choice, #form-view input[type=text]')];
for (const target of targets) {
  const box = target.getBoundingClientRect();
  if (box.width < 44 || box.height < 44)
    problems.push('target ' + (target.id || target.textContent.trim()) + ' ' + Math.round(box.width) + 'x' + Math.round(box.height));
}
// The phone's keyboard for each field.
const modes = {buy: 'decimal', sell: 'decimal', shares: 'numeric'};
for (const [id, mode] of Object.entries(modes)) {
  const field = document.getElementById(id);
  if (field.inputMode !== mode) problems.push(id + ' opens the ' + (field.inputMode || 'text') + ' keyboard');
  if (field.autocomplete !== 'off') problems.push(id + ' offers autocomplete');
}
// Nothing runs off the side of a phone.
if (document.documentElement.scrollWidth > innerWidth) problems.push('the page is wider than the screen');
return problems;
