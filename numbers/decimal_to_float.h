// Exact conversion of a decimal number to the nearest float.
#pragma once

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
// 2^64. One integer division; no floating-point arithmetic.
float quick_decimal_to_float(bool negative, std::uint64_t significand, int fraction_digits);

}  // namespace tradecalc
