// The visible text of each control, as drawn (its label's, for a field).
const visible = (element) => [...element.childNodes].map((node) =>
  node.nodeType === Node.TEXT_NODE ? node.data : visible(node)).join('');
return [...document.querySelectorAll('button, input, a[href]')].filter((element) => {
  const box = element.getBoundingClientRect();
  return box.width > 0 && box.height > 0;
}).map((element) => [element.id, element.tagName === 'INPUT'
  ? [...element.labels].filter((label) => label.getBoundingClientRect().width > 1).map(visible).join(' ')
  : element.innerText]);
