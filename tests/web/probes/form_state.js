// The form as it stands, as one JSON string (WebKitGTK's driver is slow
// with objects): null while the answers for it are still coming, unless
// arguments[0] asks for it anyway.
const value = (id) => document.getElementById(id);
const busy = value('answers').getAttribute('aria-busy');
if (busy !== 'false' && !arguments[0]) return null;
const focused = document.activeElement;
return JSON.stringify({
  busy,
  market: document.querySelector('input[name=market]:checked').value,
  fields: ['buy', 'sell', 'shares'].map((id) => value(id).value),
  invalid: ['buy', 'sell', 'shares'].map((id) => value(id).getAttribute('aria-invalid') === 'true'),
  notes: ['buy', 'sell', 'shares'].map((id) => value(id + '-note').textContent),
  described: ['buy', 'sell', 'shares'].map((id) => value(id).getAttribute('aria-describedby')),
  result: value('result').textContent,
  breakEven: value('break-even').textContent,
  status: value('form-status').textContent,
  focus: focused === null ? 'nothing' : focused.id || focused.tagName,
  hash: location.hash,
  shown: !value('form-view').hidden && value('buy').getClientRects().length > 0,
});
