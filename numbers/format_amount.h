// Amounts written as "%f" writes a double.
#pragma once

#include <cstddef>

namespace tradecalc {

// The longest text format_amount() writes: a sign, the 309 integer digits of
// the largest double, the point and six decimals.
inline constexpr std::size_t kMaxAmountChars = 1 + 309 + 1 + 6;

// Writes `amount` into `text` (room for kMaxAmountChars, no terminator) and
// returns how many chars it wrote: "-" for a negative amount (including -0),
// the integer digits, "." and six decimals, being the exact binary value
// rounded to six decimals, half to even. Infinities are "inf" and "-inf",
// every NaN is "nan". Integer arithmetic only: the same text on every target.
std::size_t format_amount(double amount, char* text);

}  // namespace tradecalc
