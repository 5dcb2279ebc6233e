// Decimal text eight bytes at a time: where a run of digits ends and what it
// is worth, and the digits of a value, each in a few operations on one
// 64-bit word.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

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

// Stores the eight bytes of `word` at `text`, its lowest byte first, on a
// target of any byte order (one plain store where the order is little-endian).
inline void store_low_byte_first(std::uint64_t word, char* text) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(text, &word, 8);
  } else {
    for (int byte = 0; byte < 8; ++byte) text[byte] = static_cast<char>(word >> (8 * byte));
  }
}

// "0" in every byte. A loaded word XOR this has the values 0 to 9 in the
// bytes that held "0" to "9", and 10 or more in every other byte: XOR, not a
// subtraction, so that no byte borrows from the next and a byte after a "."
// still reads as it should. Added to the values 0 to 9, it gives their
// digits.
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

// The eight decimal digits of `value` (< 10^8), leading zeros included, as
// the values 0 to 9 of the eight bytes of a word, the first digit in the
// lowest byte: the halves, pairs and digits are split in all lanes at once.
// Each split divides by a multiplication and a shift that is exact for every
// value a lane can hold (checked below), and no lane's product reaches the
// next lane: a 32-bit lane holds at most 9999 × 10486 < 2^27, a 16-bit lane
// at most 99 × 103 < 2^14.
constexpr std::uint64_t spread_eight_digits(std::uint32_t value) {
  const std::uint64_t high = value / 10000;
  std::uint64_t lanes = high | ((value - high * 10000) << 32);
  std::uint64_t quotients = ((lanes * 10486) >> 20) & 0x0000007F0000007F;  // each 32-bit lane / 100
  lanes = quotients | ((lanes - quotients * 100) << 16);
  quotients = ((lanes * 103) >> 10) & 0x000F000F000F000F;  // each 16-bit lane / 10
  return quotients | ((lanes - quotients * 10) << 8);
}
static_assert([] {
  for (std::uint64_t v = 0; v < 10000; ++v) {
    if ((v * 10486) >> 20 != v / 100) return false;
  }
  for (std::uint64_t v = 0; v < 100; ++v) {
    if ((v * 103) >> 10 != v / 10) return false;
  }
  // And whole values, digit by digit.
  for (const std::uint32_t value : {0u, 7u, 10u, 99999999u, 12345678u, 90817263u, 10000000u, 9999u, 10000u}) {
    std::uint32_t rest = value;
    for (int byte = 7; byte >= 0; --byte, rest /= 10) {
      if (((spread_eight_digits(value) >> (8 * byte)) & 0xFF) != rest % 10) return false;
    }
  }
  return true;
}());

}  // namespace tradecalc::digit_word
