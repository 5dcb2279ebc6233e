// Set before the page's own script, where the engine's driver can: the time
// from opening the page to its first prompt painted, as window.firstPromptPainted.
new MutationObserver((changes, observer) => {
  if (document.body && document.body.dataset.ready === 'true') {
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => { window.firstPromptPainted = performance.now(); }));
  }
}).observe(document, {subtree: true, attributes: true, attributeFilter: ['data-ready']});
