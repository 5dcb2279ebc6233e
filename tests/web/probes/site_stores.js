// Every store of the Cache API on the page's origin, as one JSON string:
// its name, and the SHA-256 (hex) of each response it holds, by address.
const hex = (buffer) => Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, '0')).join('');
return (async () => {
  const stores = {};
  for (const name of await caches.keys()) {
    const store = await caches.open(name);
    const files = {};
    for (const request of await store.keys()) {
      const response = await store.match(request);
      files[request.url] = hex(await crypto.subtle.digest('SHA-256', await response.arrayBuffer()));
    }
    stores[name] = files;
  }
  return JSON.stringify(stores);
})();
