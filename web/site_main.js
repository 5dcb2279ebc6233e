// The site's start: the page's own start, then the service worker that
// keeps the site's files for use offline (sw.js, beside the page),
// registered once the page has loaded, so that it takes nothing from the
// page's first paint. Its scope is the page's folder, so that the site
// works under a sub-path as at a host's root. The entry the site's build
// bundles instead of main.js; the one-file page registers nothing.
import "./main.js";

// Where a browser keeps no workers (a private window, the page opened from
// disk), the page works as the one-file page does, with the network.
if ("serviceWorker" in navigator) {
  window.addEventListener("load", () => {
    navigator.serviceWorker
      .register("sw.js", { scope: "./" })
      .catch((error) => console.warn("tradecalc is not kept for use offline:", String(error)));
  });
}
