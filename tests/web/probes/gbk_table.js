// Every code GBK decodes in the engine: one entry per two-byte code, lead
// 0x81..0xFE and trail 0x40..0xFE (0x7F aside), of what it decodes to and
// the code the page's encodeGbk (its test hook) gives that character back;
// 0x80 too.
const decoder = new TextDecoder('gbk', {fatal: true});
const table = {};
for (let lead = 0x81; lead <= 0xfe; ++lead)
  for (let trail = 0x40; trail <= 0xfe; ++trail) {
    if (trail === 0x7f) continue;
    let character = '';
    try { character = decoder.decode(Uint8Array.of(lead, trail)); } catch (error) {}
    if (character) table[(lead << 8) | trail] = [character, tradecalcTestHooks.encodeGbk(character)];
  }
table[0x80] = [new TextDecoder('gbk').decode(Uint8Array.of(0x80)), tradecalcTestHooks.encodeGbk('\u20ac')];
// As one string: WebKitGTK's driver takes minutes over an object this big.
return JSON.stringify(table);
