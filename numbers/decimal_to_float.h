// Exact conversion of a decimal number to the nearest float.
#pragma once

#include <bit>
#include <cstdint>

namespace tradecalc {

// How many significant digits a decimal needs to keep so that rounding to
// float is decided by them and a sticky flag. Every point halfway between two
// floats is an odd multiple of 2^-150 below 2^128, whose exact decimal
// expansion has at most 113 significant digits (the worst is just below
// 2^-125: (2^25 - 1) × 2^-150 = (2^25 - 1) × 5^150 × 10^-150, an odd number
// of 113 digits times a power of ten). A number cut to 128 digits plus
// "something non-zero was dropped" lies strictly between two consecutive
// numbers of 128 digits; a halfway point strictly between them would need more
// than 128 digits, so every number in that open interval lies on the same side
// of every halfway point as the number itself.
inline constexpr int kMaxSignificantDigits = 128;

// A decimal number in bounded memory, as the "%f" scanner collects it:
// value = ±(digits[0] digits[1] ... digits[count-1] read as an integer,
// plus a positive amount below one when dropped_nonzero) × 10^exponent.
// Leading zeros are never kept: count == 0 means the value is zero.
struct DecimalDigits {
  bool negative = false;
  int count = 0;
  bool dropped_nonzero = false;  // a non-zero digit beyond the budget was dropped
  std::int64_t exponent = 0;     // the scanner keeps it within ±2^62
  unsigned char digits[kMaxSignificantDigits] = {};  // values 0 to 9
};

// The float nearest to `decimal`, ties to even, including subnormals; a
// magnitude at or beyond the float range's rounding limit becomes an infinity
// of the number's sign, and a zero or a magnitude rounding to zero keeps the
// sign. With `dropped_nonzero` and fewer digits than the budget, the value is
// only known to lie in an open interval one unit of the last digit wide; the
// result is then the rounding of a number inside it (the midpoint).
// Integer arithmetic only, so the result is the same on every target
// whatever its floating-point unit does; no allocation.
float decimal_to_float(const DecimalDigits& decimal);

// The most digits after the point quick_decimal_to_float() takes: 5^16 is
// below 2^38, which leaves its quotient 26 bits within 64.
inline constexpr int kMaxQuickFractionDigits = 16;

// The float nearest to ±significand / 10^fraction_digits, ties to even, the
// same float decimal_to_float() gives for that value; for a zero significand
// a zero of the sign. For the numbers people type (prices, share counts):
// 0 <= fraction_digits <= kMaxQuickFractionDigits and any significand below
// 2^64. One division, inline for the shortest numbers; the others go to
// wide_decimal_to_float().
inline float quick_decimal_to_float(bool negative, std::uint64_t significand, int fraction_digits);

// quick_decimal_to_float() for every number it takes, out of line, by one
// integer division: no floating-point arithmetic.
float wide_decimal_to_float(bool negative, std::uint64_t significand, int fraction_digits);

namespace short_decimal {
// The numbers quick_decimal_to_float() divides in double: significands below
// 2^32 and at most ten digits after the point, whose 10^k = 5^k × 2^k has
// 5^k below 2^24.
inline constexpr std::uint64_t kSignificandLimit = std::uint64_t{1} << 32;
inline constexpr int kMaxFractionDigits = 10;

// 10^0 to 10^10: integers below 2^53, each exact in a double.
inline constexpr double kPowersOfTen[kMaxFractionDigits + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5,
                                                                 1e6, 1e7, 1e8, 1e9, 1e10};
}  // namespace short_decimal

// Why one division in double, then the cast to float, gives the nearest
// float to q = n / 10^k (0 < n < 2^32, k <= 10) although it rounds twice.
// Let q lie in [2^E, 2^(E+1)) and M be the point halfway between the two
// floats around it, an odd multiple of 2^(E-24). If q == M, q is exactly a
// double: the division is exact and the cast rounds the tie once, to even.
// Otherwise q - M over a common denominator is a non-zero integer over
// 10^k × 2^j, so either |q - M| >= 10^-k = q / n > 2^(E-32), or
// |q - M| >= 2^(E-24) / 5^k > 2^(E-48) (5^10 < 2^24). The division moves q
// by at most 2^(E-53), plus 2^(E-64) where the x87 unit first rounds to its
// 64 bits: the double stays strictly on q's side of M, and the cast rounds
// it to the float q rounds to. The bits are taken from the stored float, so
// that no wider register copy survives on x87. There is no product here to
// fuse with a sum, and the program never leaves rounding to nearest.
inline float quick_decimal_to_float(bool negative, std::uint64_t significand, int fraction_digits) {
  using namespace short_decimal;
  if (significand >= kSignificandLimit || fraction_digits > kMaxFractionDigits) {
    return wide_decimal_to_float(negative, significand, fraction_digits);
  }
  const double quotient =
      static_cast<double>(static_cast<std::uint32_t>(significand)) / kPowersOfTen[fraction_digits];
  const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(quotient));
  return std::bit_cast<float>(negative ? bits | 0x80000000u : bits);
}

}  // namespace tradecalc
