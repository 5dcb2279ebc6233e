// The page's Content-Security-Policy, and whether its style applied (its
// policy let it in): the console's font and white-space.
const meta = document.querySelector('meta[http-equiv="Content-Security-Policy"]');
// The page's style applied (its policy let it in): the console's font.
const screen = getComputedStyle(document.getElementById('screen'));
return [meta ? meta.content : '', screen.fontFamily, screen.whiteSpace];
