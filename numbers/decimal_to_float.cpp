// The decimal-to-float conversion: a quick range check, an exact division
// for numbers of up to 19 digits with a short fraction, a fast path with one
// or two 64-bit products for the other numbers of up to 19 digits, and an
// exact big-integer path for whatever the fast path cannot decide.
#include "numbers/decimal_to_float.h"

#include <array>
#include <bit>
#include <cstdint>

#include "numbers/big_integer.h"
#include "numbers/powers_of_ten.h"
#include "numbers/round_to_float.h"
#include "numbers/wide_product.h"

namespace tradecalc {
namespace {

// With the decimal point placed before the first digit, the value is
// 0.d1d2... × 10^point, which lies in [10^(point - 1), 10^point).
// 10^39 > 2^128, so from point 40 on every value is an infinity; 10^-46 is
// below 2^-150 (half the smallest subnormal, about 7.0e-46), so up to point
// -46 every value rounds to zero.
constexpr std::int64_t kMaxFinitePoint = 39;
constexpr std::int64_t kMinNonZeroPoint = -45;

// 10^19 - 1 < 2^64: nineteen digits always fit in 64 bits.
constexpr int kFastDigits = 19;

// w × 10^e (w > 0, e within the table) = (high + low / 2^64 + d) × 2^exponent
// with 0 <= d < 1: the cut mantissa of 10^e is short of the true one by less
// than 1, and w shifted to fill 64 bits is below 2^64, so the 128-bit product
// is short by less than 2^64, one unit of `high`. Only whether `low` is zero
// is kept.
struct ScaledProduct {
  std::uint64_t high;
  bool low_nonzero;
  int exponent;
};

inline ScaledProduct scaled_product(std::uint64_t w, int e) {
  const int shift = std::countl_zero(w);
  const TruncatedPowerOfTen& power = kTruncatedPowersOfTen[static_cast<unsigned>(e - kMinTableExponent)];
  const Product128 product = multiply_64(w << shift, power.mantissa);
  return {product.high, product.low != 0, 64 + power.binary_exponent - shift};
}

// The fast path for w × 10^e (w > 0, w < 10^19), plus something strictly
// below 10^e when `inexact`. The value lies between two bounds computed from
// 64-bit products; rounding is monotone, so when both bounds round to the
// same float, so does the value. Returns false when they differ: the value
// is within two units of `high` (about 2^-38 of a float's last bit) of a
// halfway point, possibly exactly on it, for the big-integer path to settle.
//
// For a whole w the bounds are high and high + 2, and the float drops 39 or
// more bits of `high` (high >= 2^62, both factors fill 64 bits): unless those
// bits are within two units of the halfway point, one rounding of `high`
// settles it, with no second bound.
inline bool fast_bits(std::uint64_t w, int e, bool inexact, std::uint32_t& bits) {
  const ScaledProduct lower = scaled_product(w, e);
  if (!inexact && round_to_float_bits_two_units_clear(lower.high, lower.exponent, bits)) return true;
  const std::uint32_t lower_bits = round_to_float_bits(lower.high, lower.exponent, lower.low_nonzero);
  if (!inexact && e >= 0 && e <= kMaxExactTableExponent) {
    // The mantissa of 10^e is exact, so the product is the value itself.
    bits = lower_bits;
    return true;
  }
  // An upper bound: (high + 2) × 2^exponent, for w + 1 when digits were cut.
  const ScaledProduct upper = inexact ? scaled_product(w + 1, e) : lower;
  if (upper.high > UINT64_MAX - 2) return false;
  bits = lower_bits;
  return round_to_float_bits(upper.high + 2, upper.exponent, false) == lower_bits;
}

// The exact path. With M = 2 × digits + (1 if a non-zero digit was dropped),
// the value is M × 10^e / 2 on the same side of every halfway point between
// floats as the decimal itself (see kMaxSignificantDigits), so rounding
// M × 10^e / 2 exactly gives the right float.
//
// Size bound: M < 2 × 10^128 has at most 427 bits. For e >= 0 the value is
// below 10^39, so M × 5^e = 2 × value / 2^e < 2^131. For e < 0, k = -e is at
// most 45 + 128 = 173 and 5^k has at most 402 bits; the numerator is scaled
// to 25 + bits(5^k) <= 427 bits or the denominator to bits(M) - 25 < 402 bits,
// and the division shifts the denominator up by 25 more: 427 bits at most,
// within the 448 of a BigInteger.
std::uint32_t exact_bits(const DecimalDigits& decimal, int e) {
  // M from the digits, nine at a time (10^9 < 2^32).
  BigInteger m;
  int i = 0;
  while (i < decimal.count) {
    std::uint32_t chunk = 0, scale = 1;
    for (int end = i + 9 < decimal.count ? i + 9 : decimal.count; i < end; ++i) {
      chunk = chunk * 10 + decimal.digits[i];
      scale *= 10;
    }
    multiply_add(m, scale, chunk);
  }
  multiply_add(m, 2, decimal.dropped_nonzero ? 1 : 0);

  if (e >= 0) {
    multiply_by_power_of_five(m, e);  // value = m × 2^(e - 1)
    const int bits = bit_length(m);
    if (bits <= 64) return round_to_float_bits(bits_from(m, 0), e - 1, false);
    return round_to_float_bits(bits_from(m, bits - 64), e - 1 + bits - 64,
                               any_bit_below(m, bits - 64));
  }
  // value = m / (5^k × 2^(k + 1)). Scale so that the quotient q of
  // m × 2^s / 5^k lies in (2^24, 2^26): 24 bits, a rounding bit and at most
  // one more; the remainder decides the sticky bit.
  const int k = -e;
  BigInteger five = big_integer_from(1);
  multiply_by_power_of_five(five, k);
  const int s = 25 + bit_length(five) - bit_length(m);
  if (s >= 0) {
    shift_left(m, s);
  } else {
    shift_left(five, -s);
  }
  const std::uint32_t q = divide_short(m, five, 26);
  return round_to_float_bits(q, -s - k - 1, !is_zero(m));
}

// 5^k for 0 <= k <= kMaxQuickFractionDigits, with its bit length.
struct PowerOfFive {
  std::uint64_t value;
  int bits;
};

inline constexpr std::array<PowerOfFive, kMaxQuickFractionDigits + 1> kQuickPowersOfFive = [] {
  std::array<PowerOfFive, kMaxQuickFractionDigits + 1> table{};
  std::uint64_t power = 1;
  for (auto& entry : table) {
    entry = {power, static_cast<int>(std::bit_width(power))};
    power *= 5;
  }
  return table;
}();
static_assert(kQuickPowersOfFive[kMaxQuickFractionDigits].bits == 38);

// The float bits nearest to (q + f) × 2^exponent for q >= 2^25, f = 0
// without `sticky` and strictly between 0 and 1 with it, when the value is a
// normal float: round_to_float_bits() without its range cases. At least two
// bits of q are dropped, so the sticky fraction lies strictly below the
// lowest of them and only breaks ties.
constexpr std::uint32_t round_wide_normal(std::uint64_t q, int exponent, bool sticky) {
  const int dropped_bits = static_cast<int>(std::bit_width(q)) - 24;
  const std::uint64_t kept = q >> dropped_bits;
  const std::uint64_t dropped = q & ((std::uint64_t{1} << dropped_bits) - 1);
  const std::uint64_t half = std::uint64_t{1} << (dropped_bits - 1);
  const bool up = dropped > half || (dropped == half && (sticky || (kept & 1) != 0));
  return float_bits(exponent + dropped_bits, kept + (up ? 1 : 0));
}

// n / 10^k (n > 0, k <= kMaxQuickFractionDigits) = n / 5^k × 2^-k. Shifting
// n up by s bits gives N = n × 2^s with at least 26 + bits(5^k) bits, so the
// quotient q = N / 5^k is at least 2^25, and
//   value = (q + r / 5^k) × 2^-(s + k),  r = N mod 5^k < 5^k,
// with r / 5^k strictly between 0 and 1 exactly when r != 0. The value,
// between 10^-16 and 2^64, is a normal float, and a float of q's size drops
// at least two bits of q, so the remainder is exactly the sticky flag one
// rounding of q needs: the result is the correctly rounded value, with no
// floating-point operation to round twice. N needs at most 26 + 38 = 64
// bits; when it fits 32 bits (prices with two decimals do), a 32-bit
// division does, which 32-bit targets have in hardware.
std::uint32_t quick_bits(std::uint64_t n, int k) {
  const PowerOfFive five = kQuickPowersOfFive[static_cast<unsigned>(k)];
  const int wanted = 26 + five.bits - static_cast<int>(std::bit_width(n));
  const int shift = wanted > 0 ? wanted : 0;
  const std::uint64_t scaled = n << shift;
  if (k == 0) {
    // A whole number of at most 24 bits is a float as it is.
    if (n >> 24 == 0) return float_bits(3 - shift, scaled >> 3);
    return round_wide_normal(scaled, -shift, false);
  }
  if (scaled <= UINT32_MAX) {
    const auto narrow = static_cast<std::uint32_t>(scaled);
    const auto divisor = static_cast<std::uint32_t>(five.value);
    return round_wide_normal(narrow / divisor, -shift - k, narrow % divisor != 0);
  }
  return round_wide_normal(scaled / five.value, -shift - k, scaled % five.value != 0);
}

std::uint32_t magnitude_bits(const DecimalDigits& decimal) {
  const int count = decimal.count;  // no leading zeros: the first digit is not 0
  if (count == 0) return 0;
  const std::int64_t point = count + decimal.exponent;  // |exponent| <= 2^62: no overflow
  if (point > kMaxFinitePoint) return kFloatInfinityBits;
  if (point < kMinNonZeroPoint) return 0;
  // Here -173 <= e <= 38.
  const int e = static_cast<int>(decimal.exponent);

  const int fast_count = count < kFastDigits ? count : kFastDigits;
  std::uint64_t w = 0;
  for (int i = 0; i < fast_count; ++i) w = w * 10 + decimal.digits[i];
  if (count == fast_count && !decimal.dropped_nonzero && e <= 0 && e >= -kMaxQuickFractionDigits) {
    return quick_bits(w, -e);
  }
  bool inexact = decimal.dropped_nonzero;
  for (int i = fast_count; i < count && !inexact; ++i) inexact = decimal.digits[i] != 0;
  std::uint32_t bits = 0;
  if (fast_bits(w, e + (count - fast_count), inexact, bits)) return bits;
  return exact_bits(decimal, e);
}

}  // namespace

float wide_decimal_to_float(bool negative, std::uint64_t significand, int fraction_digits) {
  std::uint32_t bits = significand == 0 ? 0 : quick_bits(significand, fraction_digits);
  if (negative) bits |= 0x80000000u;
  return std::bit_cast<float>(bits);
}

float decimal_to_float(const DecimalDigits& decimal) {
  std::uint32_t bits = magnitude_bits(decimal);
  if (decimal.negative) bits |= 0x80000000u;
  return std::bit_cast<float>(bits);
}

}  // namespace tradecalc
