// What a GBK console sends for the characters typed, with no table shipped:
// the browser's own GBK decoder, inverted. Shared by both views and their
// tests.
//
// Exports encodeGbk (a line's characters as the bytes a GBK console sends).

// GBK's decoding is the browser's own; the encoding is its inverse, built
// once from it: every two-byte code (lead 0x81..0xFE, trail 0x40..0xFE but
// not 0x7F) and the one byte 0x80, decoded. The first code of a character
// wins, as in the standard GBK encoder.
let gbkCodes = null;

function buildGbkCodes() {
  const codes = new Map();
  const decoder = new TextDecoder("gbk");
  codes.set(decoder.decode(Uint8Array.of(0x80)), [0x80]);
  for (let lead = 0x81; lead <= 0xfe; ++lead) {
    for (let trail = 0x40; trail <= 0xfe; ++trail) {
      if (trail === 0x7f) continue;
      const character = decoder.decode(Uint8Array.of(lead, trail));
      // One character, or the pair is no code (U+FFFD, maybe a byte after it).
      if ([...character].length === 1 && character !== "\ufffd" && !codes.has(character)) {
        codes.set(character, [lead, trail]);
      }
    }
  }
  return codes;
}

// A line's characters as GBK bytes: ASCII as it is, any other character as
// its GBK code, and "?" for a character GBK lacks, as a code page 936 console
// sends it.
export function encodeGbk(text) {
  const bytes = [];
  for (const character of text) {
    const point = character.codePointAt(0);
    if (point < 0x80) {
      bytes.push(point);
      continue;
    }
    if (gbkCodes === null) gbkCodes = buildGbkCodes();
    for (const byte of gbkCodes.get(character) || [0x3f]) bytes.push(byte);
  }
  return bytes;
}

