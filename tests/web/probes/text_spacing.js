// WCAG's text spacing: line height 1.5 times the font size, paragraphs 2
// times apart, letters 0.12 and words 0.16 times; set on every element, as a
// person's style sheet or bookmarklet does (through the style object: the
// page's policy lets no style sheet in).
for (const element of document.querySelectorAll('body, body *')) {
  element.style.setProperty('line-height', '1.5', 'important');
  element.style.setProperty('letter-spacing', '0.12em', 'important');
  element.style.setProperty('word-spacing', '0.16em', 'important');
  if (element.tagName === 'P') element.style.setProperty('margin-bottom', '2em', 'important');
}
