// Powers of ten as 64-bit mantissas cut short, for the fast decimal-to-float
// path. The compiler builds the table exactly with the big integer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "numbers/big_integer.h"

namespace tradecalc {

// 10^e = (mantissa + f) × 2^binary_exponent with 2^63 <= mantissa < 2^64 and
// 0 <= f < 1: the top 64 bits of 10^e, cut (never rounded) so that the
// mantissa is a lower bound.
struct TruncatedPowerOfTen {
  std::uint64_t mantissa;
  int binary_exponent;
};

// The decimal exponents the fast path meets: with at most 19 digits kept and
// the value between 10^-46 and 10^39 (outside, the answer is 0 or infinity
// without any arithmetic), e lies between -46 - 18 and 39 - 1.
inline constexpr int kMinTableExponent = -64;
inline constexpr int kMaxTableExponent = 38;

// 10^e for 0 <= e <= 27 is exact in the table: 5^27 < 2^64 < 5^28.
inline constexpr int kMaxExactTableExponent = 27;

constexpr TruncatedPowerOfTen truncated_power_of_ten(int e) {
  if (e >= 0) {
    // 10^e = 5^e × 2^e; keep the top 64 bits of 5^e.
    BigInteger five = big_integer_from(1);
    multiply_by_power_of_five(five, e);
    const int bits = bit_length(five);
    if (bits <= 64) {
      return {bits_from(five, 0) << (64 - bits), e + bits - 64};
    }
    return {bits_from(five, bits - 64), e + bits - 64};
  }
  // 10^e = 1 / (5^k × 2^k) with k = -e. With b the bit length of 5^k,
  // 2^(b + 63) / 5^k lies strictly between 2^63 and 2^64 (5^k is no power of
  // two), so its floor is the mantissa and the exponent is -(b + 63) - k.
  const int k = -e;
  BigInteger five = big_integer_from(1);
  multiply_by_power_of_five(five, k);
  const int bits = bit_length(five);
  BigInteger quotient = big_integer_from(1);
  shift_left(quotient, bits + 63);
  divide_by_power_of_five(quotient, k);
  return {bits_from(quotient, 0), -(bits + 63) - k};
}

inline constexpr std::array<TruncatedPowerOfTen, kMaxTableExponent - kMinTableExponent + 1>
    kTruncatedPowersOfTen = [] {
      std::array<TruncatedPowerOfTen, kMaxTableExponent - kMinTableExponent + 1> table{};
      for (int e = kMinTableExponent; e <= kMaxTableExponent; ++e) {
        table[static_cast<std::size_t>(e - kMinTableExponent)] = truncated_power_of_ten(e);
      }
      return table;
    }();

// The exact range: 5^27 has 63 bits, 5^28 has 66.
static_assert([] {
  BigInteger five = big_integer_from(1);
  multiply_by_power_of_five(five, kMaxExactTableExponent);
  const int exact_bits = bit_length(five);
  multiply_by_power_of_five(five, 1);
  return exact_bits <= 64 && bit_length(five) > 64;
}());

// Spot checks of the construction against values known by hand.
static_assert(kTruncatedPowersOfTen[0 - kMinTableExponent].mantissa == std::uint64_t{1} << 63 &&
              kTruncatedPowersOfTen[0 - kMinTableExponent].binary_exponent == -63);
static_assert(kTruncatedPowersOfTen[3 - kMinTableExponent].mantissa ==
                  std::uint64_t{1000} << 54 &&
              kTruncatedPowersOfTen[3 - kMinTableExponent].binary_exponent == -54);
// 0.1 = 0x0.CCCC...CCCC(CCC...) × 2^-3: the cut mantissa ends in C, not D.
static_assert(kTruncatedPowersOfTen[-1 - kMinTableExponent].mantissa == 0xCCCCCCCCCCCCCCCCu &&
              kTruncatedPowersOfTen[-1 - kMinTableExponent].binary_exponent == -67);

}  // namespace tradecalc
