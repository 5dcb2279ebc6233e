// The pieces of the "%f" amount text that the common amounts are written
// with where they are formatted, and format_amount()'s general path too.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numbers/decimal_digits.h"
#include "numbers/digit_word.h"
#include "numbers/wide_product.h"

namespace tradecalc::amount_text {

// IEEE 754 binary64: 52 stored significand bits, 11 exponent bits biased by
// 1023. A finite value is significand * 2^exponent with an integer
// significand below 2^53 and exponent = biased - 1075 (1023 + 52), or -1074
// for subnormals (biased 0, no implicit bit).
inline constexpr int kStoredBits = 52;
inline constexpr std::uint64_t kImplicitBit = std::uint64_t{1} << kStoredBits;
inline constexpr unsigned kBiasedExponentMax = 0x7ff;
inline constexpr int kExponentOffset = 1075;
inline constexpr int kSubnormalExponent = -1074;

// "%f" writes six decimals: the value is rounded to a multiple of 10^-6.
inline constexpr std::uint32_t kDecimalScale = 1000000;
inline constexpr std::size_t kDecimals = 6;

// The integer part of significand * 2^exponent fits in 64 bits while
// exponent <= 64 - 53 = 11; above that it needs the big-integer path.
inline constexpr int kMaxSmallExponent = 64 - (kStoredBits + 1);

// A fraction f / 2^s (f < 2^53) times 10^6 is below 2^53 * 2^20 = 2^73
// (10^6 < 2^20) over 2^s; from s = 74 on that is below 2^-1: it rounds to 0.
// No tie is possible there either, since the product is strictly below.
inline constexpr unsigned kMaxFractionBits = 73;

// Up to this many fraction bits, fraction × 10^6 < 2^bits × 2^20 fits in 64
// bits: every amount of 2^8 or more, and most amounts are.
inline constexpr unsigned kMaxNarrowFractionBits = 64 - 20;

// fraction / 2^bits (fraction < 2^bits, fraction < 2^53, bits >= 1) times
// 10^6, rounded to an integer half to even. The result is at most 10^6.
inline std::uint32_t round_micros(std::uint64_t fraction, unsigned bits) {
  if (bits <= kMaxNarrowFractionBits) {
    // Half to even with no branch, since which way an amount rounds is as
    // good as random: adding half - 1, and 1 more when the micros are odd,
    // carries into them exactly when the part below is over half, or half
    // with odd micros. product + half < 2^44 × 10^6 + 2^43 < 2^64.
    const std::uint64_t product = fraction * kDecimalScale;
    const std::uint64_t half = std::uint64_t{1} << (bits - 1);
    const std::uint64_t odd = (product >> bits) & 1;
    return static_cast<std::uint32_t>((product + (half - 1) + odd) >> bits);
  }
  if (bits > kMaxFractionBits) return 0;
  const Product128 product = multiply_64(fraction, kDecimalScale);
  auto micros = static_cast<std::uint32_t>(shift_down(product, bits));
  // The bit just below the point is the half; any bit below it breaks a tie.
  const bool half = bit_at(product, bits - 1);
  const bool above_half = half && any_bit_below(product, bits - 1);
  if (above_half || (half && (micros & 1) != 0)) ++micros;
  return micros;
}

// Integer parts below 10^8, which amounts mostly have, are written without
// a branch on their length.
inline constexpr std::uint64_t kShortIntegerLimit = 100000000;

// Writes `integer` (< 10^8), the point and `micros` (< 10^6) as the integer
// digits (no leading zeros; "0" for 0), "." and six decimals, and returns
// the length, at most 15. The integer's word is stored whole, but the point
// and decimals cover whatever of it lies past the digits: no char beyond the
// length is written.
inline std::size_t write_short_amount(std::uint32_t integer, std::uint32_t micros, char* text) {
  const std::uint64_t integer_digits = digit_word::spread_eight_digits(integer);
  // The leading zero digits are the zero bytes at the low end; the last
  // digit is always written, even for 0.
  const auto skipped = static_cast<std::size_t>(std::countr_zero(integer_digits | (std::uint64_t{1} << 56)) / 8);
  digit_word::store_low_byte_first((integer_digits + digit_word::kZeroBytes) >> (8 * skipped), text);
  const std::size_t integer_length = 8 - skipped;
  // Six decimals are three digit pairs: fewer steps than a word's lanes.
  char* const point = text + integer_length;
  *point = '.';
  const std::uint32_t head = micros / 10000;
  const std::uint32_t rest = micros - head * 10000;
  const std::uint32_t middle = rest / 100;
  std::memcpy(point + 1, &kDigitPairs[2 * head], 2);
  std::memcpy(point + 3, &kDigitPairs[2 * middle], 2);
  std::memcpy(point + 5, &kDigitPairs[2 * (rest - 100 * middle)], 2);
  return integer_length + 1 + kDecimals;
}

}  // namespace tradecalc::amount_text
