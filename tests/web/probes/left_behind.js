// What the page in view saw, before it is left: every request it made that
// the browser kept a timing for (what a script can see of the page's
// requests in any engine), and the policy's violations.
return [performance.getEntriesByType('resource').map((entry) => entry.name), window.policyViolations || []];
