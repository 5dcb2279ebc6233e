// Each text the page shows or reads out (its title among them) with the
// language it is marked as being in, where that is not the text's own:
// Han characters are Chinese; two or more English words in a row, English.
const problems = [];
const check = (text, element) => {
  const marked = element.closest('[lang]');
  const lang = marked ? marked.lang : '';
  if (/\p{Script=Han}/u.test(text) && !/^zh(-|$)/i.test(lang))
    problems.push(JSON.stringify(text.trim()) + ' is Chinese, marked ' + JSON.stringify(lang));
  const english = text.match(/[A-Za-z]+(?:[ ,:]+[A-Za-z]+)+/);
  if (english && !/^en(-|$)/i.test(lang))
    problems.push(JSON.stringify(english[0]) + ' is English, marked ' + JSON.stringify(lang));
};
check(document.title, document.documentElement);
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
  if (!node.parentElement.closest('script')) check(node.data, node.parentElement);
}
return problems;
