// The controls a person can use, in the page's order, with where they stand:
// the visible, enabled fields and buttons (whatever their tabindex says,
// since a field out of the tab order is the fault to find) and anything
// else put in the tab order.
const controls = [];
for (const element of document.querySelectorAll('input, button, select, textarea, a[href], [tabindex]')) {
  const native = element.matches('input, button, select, textarea, a[href]');
  const box = element.getBoundingClientRect();
  if (element.disabled || box.width === 0 || box.height === 0 || getComputedStyle(element).visibility !== 'visible'
      || (!native && element.tabIndex < 0) || element.type === 'hidden')
    continue;
  // A group of radio choices is one stop, at the choice made.
  if (element.type === 'radio' && !element.checked
      && document.querySelector('input[type=radio][name="' + element.name + '"]:checked'))
    continue;
  controls.push({id: element.id || element.tagName, top: box.top, left: box.left, bottom: box.bottom});
}
return controls;
