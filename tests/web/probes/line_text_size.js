// The line's text size as drawn: a transform that shrinks the line shrinks its text too.
const line = document.getElementById('line');
return parseFloat(getComputedStyle(line).fontSize) * line.getBoundingClientRect().width / line.offsetWidth;
