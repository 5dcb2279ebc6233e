// Decimal text read eight bytes at a time: where a run of digits ends and
// what it is worth, each in a few operations on one 64-bit word.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tradecalc::digit_word {

// The eight bytes at `text`, the first in the lowest byte of the word, on a
// target of any byte order (one plain load where the order is
// little-endian).
inline std::uint64_t load_low_byte_first(const unsigned char* text) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, text, 8);
  } else {
    for (int byte = 7; byte >= 0; --byte) word = word << 8 | text[byte];
  }
  return word;
}

// A loaded word XOR this has the values 0 to 9 in the bytes that held "0" to
// "9", and 10 or more in every other byte. XOR, not a subtraction: no byte
// borrows from the next, so a byte after a "." still reads as it should.
inline constexpr std::uint64_t kZeroBytes = 0x3030303030303030;

// The top bit of each byte of `values` (a word XOR kZeroBytes) that is not a
// digit value. A byte below 0x80 gets it from adding 0x76, which reaches
// 0x80 exactly from 10 on and never carries out of the byte; a byte of 0x80
// or more already has it, but from 0x8A on the sum carries into the next
// byte. Such a byte is itself marked, so the marks are exact up to the first
// marked byte, and, after a "." there (0x2E XOR 0x30 = 0x1E, no carry), up
// to the next one.
inline std::uint64_t non_digit_bits(std::uint64_t values) {
  return ((values + 0x7676767676767676) | values) & 0x8080808080808080;
}

// The byte at `index` (0 to 7, from the low end) of `word`.
inline unsigned byte_at(std::uint64_t word, int index) { return static_cast<unsigned>(word >> (8 * index)) & 0xFF; }

// The number the first `count` (1 to 8) digit values of `values` spell, the
// first the most significant; the bytes after them are ignored. The digits
// are moved to the top of the word, so that zeros lead. Then each byte
// becomes ten times itself plus the next (at most 99: no carry), and the
// four pairs in bytes 0, 2, 4 and 6 are weighed 10^6, 10^4, 100 and 1 by two
// multiplications whose upper halves add up to the value (below 10^8 <
// 2^32); their lower halves, at most 99 × 100 + 99, never carry into them.
inline std::uint32_t digits_value(std::uint64_t values, int count) {
  std::uint64_t lanes = values << (8 * (8 - count));
  lanes = lanes * 10 + (lanes >> 8);  // each 16-bit lane's low byte: a pair
  constexpr std::uint64_t kPairs = 0x000000FF000000FF;
  constexpr std::uint64_t kHundredAndMillion = 100 + (std::uint64_t{1000000} << 32);
  constexpr std::uint64_t kOneAndTenThousand = 1 + (std::uint64_t{10000} << 32);
  lanes = ((lanes & kPairs) * kHundredAndMillion + ((lanes >> 16) & kPairs) * kOneAndTenThousand) >> 32;
  return static_cast<std::uint32_t>(lanes);
}

}  // namespace tradecalc::digit_word
