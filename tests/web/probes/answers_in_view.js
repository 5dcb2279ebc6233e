// Once the answers for the form as it stands are in: how the answers, the
// break-even price and the field that has the focus fail to stand in view,
// each on screen whole and not under anything else.
// uses: visible
const answers = document.getElementById('answers');
const look = () => {
  const problems = [];
  for (const id of ['result', 'break-even']) {
    const element = document.getElementById(id);
    const range = document.createRange();
    range.selectNodeContents(element);
    const boxes = [...range.getClientRects()].filter((box) => box.width > 0);
    if (boxes.length === 0) problems.push('no ' + id + ' shown');
    else if (!boxes.every((box) => visible(box, element)))
      problems.push('the ' + id + ' ' + JSON.stringify(element.textContent.slice(0, 30)) + ' is not all in view');
  }
  const field = document.activeElement;
  if (!visible(field.getBoundingClientRect(), field)) problems.push('the field typed in is not in view');
  return problems;
};
return new Promise((resolve) => {
  const wait = () => {
    if (answers.getAttribute('aria-busy') === 'false') requestAnimationFrame(() => resolve(look()));
    else setTimeout(wait, 5);
  };
  wait();
});
