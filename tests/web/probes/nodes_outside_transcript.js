// The nodes in the document (elements, text, comments) outside the console's
// transcript, which is the one part of the page that grows with the session.
const transcript = document.getElementById('transcript');
const walker = document.createTreeWalker(document, NodeFilter.SHOW_ALL, {
  acceptNode: (node) => (node === transcript ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
});
let count = 0;
while (walker.nextNode()) ++count;
return count;
