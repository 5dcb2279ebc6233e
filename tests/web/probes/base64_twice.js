// The page's module text decoded again by the page's decodeBase64 (its test
// hook): by
// Uint8Array.fromBase64 where the engine has it, and by the atob fallback
// with fromBase64 taken away, as in an older browser. [SHA-256 of the first
// or null, SHA-256 of the fallback's, true if those bytes compile or why not].
const text = document.getElementById('program').textContent;
const digest = (bytes) => crypto.subtle.digest('SHA-256', bytes).then(
  (hash) => [...new Uint8Array(hash)].map((b) => b.toString(16).padStart(2, '0')).join(''));
const fromBase64 = Uint8Array.fromBase64;
const native = fromBase64 ? tradecalcTestHooks.decodeBase64(text) : null;
delete Uint8Array.fromBase64;
let fallback;
try { fallback = tradecalcTestHooks.decodeBase64(text); } finally { if (fromBase64) Uint8Array.fromBase64 = fromBase64; }
return Promise.all([native && digest(native), digest(fallback),
                    WebAssembly.compile(fallback).then(() => true, (error) => String(error))]);
