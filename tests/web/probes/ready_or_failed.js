// The page is ready (its first prompt shown, the line open): true; or else
// what the page says when it cannot run (its words arguments[0]); null while
// neither.
if (document.body && document.body.dataset.ready === 'true') return true;
const status = document.getElementById('status');
return status && status.textContent.includes(arguments[0]) ? status.textContent : null;
