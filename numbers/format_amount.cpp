#include "numbers/format_amount.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "numbers/big_integer_digits.h"
#include "numbers/decimal_digits.h"
#include "numbers/wide_product.h"

namespace tradecalc {

namespace {

// IEEE 754 binary64: 52 stored significand bits, 11 exponent bits biased by
// 1023. A finite value is significand * 2^exponent with an integer
// significand below 2^53 and exponent = biased - 1075 (1023 + 52), or -1074
// for subnormals (biased 0, no implicit bit).
constexpr int kStoredBits = 52;
constexpr std::uint64_t kImplicitBit = std::uint64_t{1} << kStoredBits;
constexpr unsigned kBiasedExponentMax = 0x7ff;
constexpr int kExponentOffset = 1075;
constexpr int kSubnormalExponent = -1074;

// "%f" writes six decimals: the value is rounded to a multiple of 10^-6.
constexpr std::uint32_t kDecimalScale = 1000000;
constexpr std::size_t kDecimals = 6;

// The integer part of significand * 2^exponent fits in 64 bits while
// exponent <= 64 - 53 = 11; above that it needs the big-integer path.
constexpr int kMaxSmallExponent = 64 - (kStoredBits + 1);

// A fraction f / 2^s (f < 2^53) times 10^6 is below 2^53 * 2^20 = 2^73
// (10^6 < 2^20) over 2^s; from s = 74 on that is below 2^-1: it rounds to 0.
// No tie is possible there either, since the product is strictly below.
constexpr unsigned kMaxFractionBits = 73;

// Up to this many fraction bits, fraction × 10^6 < 2^bits × 2^20 fits in 64
// bits: every amount of 2^8 or more, and most amounts are.
constexpr unsigned kMaxNarrowFractionBits = 64 - 20;

// fraction / 2^bits (fraction < 2^bits, fraction < 2^53, bits >= 1) times
// 10^6, rounded to an integer half to even. The result is at most 10^6.
inline std::uint32_t round_micros(std::uint64_t fraction, unsigned bits) {
  if (bits <= kMaxNarrowFractionBits) {
    const std::uint64_t product = fraction * kDecimalScale;
    auto micros = static_cast<std::uint32_t>(product >> bits);
    const std::uint64_t below = product & ((std::uint64_t{1} << bits) - 1);
    const std::uint64_t half = std::uint64_t{1} << (bits - 1);
    if (below > half || (below == half && (micros & 1) != 0)) ++micros;
    return micros;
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
constexpr std::uint64_t kShortIntegerLimit = 100000000;

// Writes `value` (< 10^4) as four digits, leading zeros included.
void write_four_digits(std::uint32_t value, char* text) {
  const std::uint32_t high = value / 100;
  std::memcpy(text, &kDigitPairs[2 * high], 2);
  std::memcpy(text + 2, &kDigitPairs[2 * (value - 100 * high)], 2);
}

// 10^0 to 10^8.
constexpr std::uint32_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// How many decimal digits `value` (< 10^8) has; 1 for 0. A value of b bits
// has floor(b × log10(2)) or one more digits: 1233 / 4096 is log10(2) to
// four places, close enough for every b up to 27 (checked below), and one
// comparison with a power of ten settles which. 0 counts as 1, which has
// the same digits; no other value changes by it (10^g - 1 is odd).
constexpr std::size_t count_short_digits(std::uint32_t value) {
  const std::uint32_t nonzero = value | 1;
  const auto guess = static_cast<std::size_t>((std::bit_width(nonzero) * 1233) >> 12);
  return guess + (nonzero >= kPowersOfTen[guess] ? 1 : 0);
}
static_assert([] {
  if (count_short_digits(0) != 1) return false;
  // Both sides of every power of ten up to 10^8.
  for (std::size_t digits = 1; digits <= 8; ++digits) {
    const std::uint32_t power = kPowersOfTen[digits - 1];
    if (count_short_digits(power) != digits || count_short_digits(power - 1) != (digits == 1 ? 1 : digits - 1)) {
      return false;
    }
  }
  // And every bit length, at its ends.
  for (unsigned bits = 1; bits <= 26; ++bits) {
    const std::uint32_t low = std::uint32_t{1} << (bits - 1), high = (std::uint32_t{1} << bits) - 1;
    for (const std::uint32_t value : {low, high}) {
      std::size_t digits = 1;
      for (std::uint32_t rest = value; rest >= 10; rest /= 10) ++digits;
      if (count_short_digits(value) != digits) return false;
    }
  }
  return true;
}());

// Writes `integer` (< 10^8), the point and `micros` (< 10^6) as the integer
// digits (no leading zeros), "." and six decimals, and returns the length.
// The text is built at a fixed place in a scratch array and copied with one
// fixed-size copy: up to 16 chars are written, at most 15 of them used.
inline std::size_t write_short_amount(std::uint32_t integer, std::uint32_t micros, char* text) {
  // Eight integer digits with leading zeros, the point, six decimals.
  char scratch[24] = {};
  const std::uint32_t integer_high = integer / 10000;
  write_four_digits(integer_high, scratch);
  write_four_digits(integer - 10000 * integer_high, scratch + 4);
  scratch[8] = '.';
  const std::uint32_t micros_high = micros / 10000;
  std::memcpy(scratch + 9, &kDigitPairs[2 * micros_high], 2);
  write_four_digits(micros - 10000 * micros_high, scratch + 11);
  const std::size_t skipped = 8 - count_short_digits(integer);
  std::memcpy(text, scratch + skipped, 16);
  return 15 - skipped;
}

std::size_t write_literal(const char* literal, std::size_t length, char* text) {
  std::memcpy(text, literal, length);
  return length;
}

}  // namespace

// The amounts a trade mostly has: 2^8 <= |amount| < 2^52, so that the
// fraction has 1 to kMaxNarrowFractionBits bits, and an integer part below
// 10^8 - 1, which rounding cannot carry to 10^8. The same arithmetic as
// format_amount()'s general path, without its cases.
constexpr unsigned kQuickBiasedLow = kExponentOffset - kMaxNarrowFractionBits;
constexpr unsigned kQuickBiasedHigh = kExponentOffset - 1;

std::size_t format_amount(double amount, char* text) {
  const auto bits = std::bit_cast<std::uint64_t>(amount);
  const auto quick_biased = static_cast<unsigned>((bits >> kStoredBits) & kBiasedExponentMax);
  if (quick_biased - kQuickBiasedLow <= kQuickBiasedHigh - kQuickBiasedLow) {
    const unsigned fraction_bits = kExponentOffset - quick_biased;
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
  const bool negative = (bits >> 63) != 0;
  const auto biased = static_cast<unsigned>((bits >> kStoredBits) & kBiasedExponentMax);
  const std::uint64_t stored = bits & (kImplicitBit - 1);

  if (biased == kBiasedExponentMax) {
    if (stored != 0) return write_literal("nan", 3, text);
    return negative ? write_literal("-inf", 4, text) : write_literal("inf", 3, text);
  }
  const std::uint64_t significand = biased == 0 ? stored : stored | kImplicitBit;
  const int exponent = biased == 0 ? kSubnormalExponent : static_cast<int>(biased) - kExponentOffset;

  std::size_t length = 0;
  if (negative) text[length++] = '-';

  if (exponent > kMaxSmallExponent) {
    // An integer of 20 to 309 digits: no decimals to round.
    length += write_big_integer(significand, static_cast<unsigned>(exponent), text + length);
    return length + write_literal(".000000", 1 + kDecimals, text + length);
  }

  std::uint64_t integer = 0;
  std::uint32_t micros = 0;
  if (exponent >= 0) {
    integer = significand << exponent;
  } else {
    const auto fraction_bits = static_cast<unsigned>(-exponent);
    // A significand below 2^53 has no integer part from 53 fraction bits on.
    if (fraction_bits <= kStoredBits) {
      integer = significand >> fraction_bits;
      micros = round_micros(significand & ((std::uint64_t{1} << fraction_bits) - 1), fraction_bits);
    } else {
      micros = round_micros(significand, fraction_bits);
    }
    if (micros == kDecimalScale) {
      // Rounding carried into the units: x.9999995... -> x+1.000000. The
      // integer part is below 2^52 here, so it cannot overflow.
      micros = 0;
      ++integer;
    }
  }

  if (integer < kShortIntegerLimit) {
    // Room: a sign and 16 chars are far within kMaxAmountChars.
    return length + write_short_amount(static_cast<std::uint32_t>(integer), micros, text + length);
  }
  length += write_decimal(integer, text + length);
  text[length++] = '.';
  write_fixed_digits(micros, kDecimals, text + length);
  return length + kDecimals;
}

}  // namespace tradecalc
