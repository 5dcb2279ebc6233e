// Amounts written as "%f" writes a double.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "numbers/amount_text.h"

namespace tradecalc {

// The longest text format_amount() writes: a sign, the 309 integer digits of
// the largest double, the point and six decimals.
inline constexpr std::size_t kMaxAmountChars = 1 + 309 + 1 + 6;

// Writes `amount` into `text` (room for kMaxAmountChars, no terminator) and
// returns how many chars it wrote: "-" for a negative amount (including -0),
// the integer digits, "." and six decimals, being the exact binary value
// rounded to six decimals, half to even. Infinities are "inf" and "-inf",
// every NaN is "nan". Integer arithmetic only: the same text on every target.
// Inline for the amounts a trade mostly has, so that they cost no call; the
// others go to format_any_amount().
inline std::size_t format_amount(double amount, char* text);

// format_amount() for every amount, out of line, given the amount's bits and
// their biased exponent ((bits >> 52) & 0x7ff), which the caller has at hand.
std::size_t format_any_amount(std::uint64_t bits, unsigned biased, char* text);

namespace amount_text {
// The common amounts: 2^8 <= |amount| < 2^52, so that the fraction has 1 to
// kMaxNarrowFractionBits bits, and an integer part below 10^8 - 1, which
// rounding cannot carry to 10^8. The same arithmetic as
// format_any_amount(), without its cases.
inline constexpr unsigned kQuickBiasedLow = kExponentOffset - kMaxNarrowFractionBits;
inline constexpr unsigned kQuickBiasedHigh = kExponentOffset - 1;
}  // namespace amount_text

inline std::size_t format_amount(double amount, char* text) {
  using namespace amount_text;
  const auto bits = std::bit_cast<std::uint64_t>(amount);
  const auto biased = static_cast<unsigned>((bits >> kStoredBits) & kBiasedExponentMax);
  if (biased - kQuickBiasedLow <= kQuickBiasedHigh - kQuickBiasedLow) {
    const unsigned fraction_bits = kExponentOffset - biased;
    const std::uint64_t significand = (bits & (kImplicitBit - 1)) | kImplicitBit;
    const std::uint64_t integer = significand >> fraction_bits;
    if (integer < kShortIntegerLimit - 1) {
      const std::uint32_t micros =
          round_micros(significand & ((std::uint64_t{1} << fraction_bits) - 1), fraction_bits);
      const bool carry = micros == kDecimalScale;
      // The sign is written either way; without one the digits cover it.
      text[0] = '-';
      const std::size_t sign = (bits >> 63) != 0 ? 1 : 0;
      return sign + write_short_amount(static_cast<std::uint32_t>(integer + carry), carry ? 0 : micros, text + sign);
    }
  }
  return format_any_amount(bits, biased, text);
}

}  // namespace tradecalc
