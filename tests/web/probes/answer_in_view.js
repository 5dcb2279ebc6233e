// After Enter: waits for the answer, then says how the answer (everything
// after the latest echo) and the line fail to be in view, uncovered.
// uses: visible
return new Promise((done) => {
const transcript = document.getElementById('transcript');
const line = document.getElementById('line');
const screen = document.getElementById('screen');
const look = () => {
  const problems = [];
  const echoes = transcript.querySelectorAll('.echo');
  const range = document.createRange();
  if (echoes.length > 0) range.setStartAfter(echoes[echoes.length - 1]);
  else range.setStart(transcript, 0);
  range.setEnd(transcript, transcript.childNodes.length);
  const boxes = [...range.getClientRects()].filter((box) => box.width > 0);
  if (boxes.length === 0) problems.push('no answer on screen');
  else if (!boxes.every((box) => visible(box, screen)))
    problems.push('the answer ' + JSON.stringify(range.toString().slice(0, 40)) + ' is not all in view');
  if (!visible(line.getBoundingClientRect(), line)) problems.push('the line is not in view');
  if (document.activeElement !== line) problems.push('the focus is not on the line');
  return problems;
};
if (transcript.getAttribute('aria-busy') === 'false') { done(look()); return; }
new MutationObserver((changes, observer) => {
  if (transcript.getAttribute('aria-busy') !== 'false') return;
  observer.disconnect();
  done(look());
}).observe(transcript, {attributes: true, attributeFilter: ['aria-busy']});
});
