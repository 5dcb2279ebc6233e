// The page's policies, its scripts and styles, and whether the first policy
// comes before everything it governs.
const policies = [...document.querySelectorAll('meta[http-equiv]')]
  .filter((meta) => meta.httpEquiv.toLowerCase() === 'content-security-policy');
const scripts = [...document.scripts].filter((script) => !script.type || /javascript/.test(script.type));
const styles = [...document.querySelectorAll('style, link[rel~=stylesheet]')];
// A policy in the page governs only what comes after it.
const first = policies[0];
const governed = first && [...scripts, ...styles].every(
  (element) => first.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING);
return {policies: policies.map((meta) => meta.content), governed,
        scripts: scripts.map((script) => script.src ? 'src=' + script.src : script.textContent),
        styles: styles.map((style) => style.textContent)};
