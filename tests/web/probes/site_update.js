// Asks the browser to look for a new version of the page's service worker
// now, as it does at each visit, and waits for what becomes of a new one
// it finds: its last state ("activated", or "redundant" when its install
// failed), or "none" when the worker on the host is the one it has.
return (async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  await registration.update().catch(() => null);
  const found = registration.installing || registration.waiting;
  if (!found) return 'none';
  return new Promise((resolve) => {
    const settled = () => {
      if (found.state === 'activated' || found.state === 'redundant') resolve(found.state);
    };
    found.addEventListener('statechange', settled);
    settled();
  });
})();
