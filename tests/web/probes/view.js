// Which view shows, the address, the switch's link marked current, the focus.
return {
  console: !document.getElementById('console-view').hidden,
  form: !document.getElementById('form-view').hidden,
  hash: location.hash,
  current: [...document.querySelectorAll('nav a[aria-current]')].map((a) => a.id),
  focus: document.activeElement.id || document.activeElement.tagName,
  formShown: document.getElementById('buy').getClientRects().length > 0,
  lineShown: document.getElementById('line').getClientRects().length > 0,
};
