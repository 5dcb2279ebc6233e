// The page's service worker as the browser has it, as one JSON string:
// whether a worker controls the page, and the state of the registration's
// active, installing and waiting workers (null where there is none); null
// where the browser keeps no workers.
if (!navigator.serviceWorker) return JSON.stringify(null);
const state = (worker) => (worker ? worker.state : null);
return navigator.serviceWorker.getRegistration().then((registration) => JSON.stringify({
  controlled: navigator.serviceWorker.controller !== null,
  active: state(registration && registration.active),
  installing: state(registration && registration.installing),
  waiting: state(registration && registration.waiting),
}));
