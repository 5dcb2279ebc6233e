// Every Content-Security-Policy violation from now on, kept on the window
// (set before the page's own script where the driver can).
window.policyViolations = [];
document.addEventListener('securitypolicyviolation', (event) =>
  window.policyViolations.push(event.violatedDirective + ' ' + event.blockedURI));
