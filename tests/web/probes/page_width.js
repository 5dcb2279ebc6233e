// Readable at this width: [the window's inner width, whether the page is
// wider than it, how many lines the banner's 36-character rule takes].
const root = document.documentElement;
const probe = document.createElement('span');
probe.textContent = '='.repeat(36);
document.getElementById('transcript').append(probe);
const lines = probe.getClientRects().length;
probe.remove();
return [innerWidth, root.scrollWidth > root.clientWidth, lines];
