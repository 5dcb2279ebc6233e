// Everything of a dialogue a person could meet after starting again.
const transcript = document.getElementById('transcript');
const status = document.getElementById('status');
const line = document.getElementById('line');
return {text: transcript.textContent, status: status.textContent, busy: transcript.getAttribute('aria-busy'),
        selected: String(getSelection()), line: line.value, disabled: line.disabled,
        focus: document.activeElement.id,
        end: !document.getElementById('end').hidden, restart: !document.getElementById('restart').hidden};
