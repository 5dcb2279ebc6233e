// PLACEHOLDER until the integer converter lands: goes through strtof.
#include "dialogue/decimal_to_float.h"

#include <cstdio>
#include <cstdlib>

namespace tradecalc {

float decimal_to_float(const DecimalDigits& decimal) {
  char text[kMaxSignificantDigits + 40];
  int n = 0;
  text[n++] = decimal.negative ? '-' : '+';
  // This zero gives strtof a digit to read even when count is 0.
  text[n++] = '0';
  for (int i = 0; i < decimal.count; ++i) text[n++] = static_cast<char>('0' + decimal.digits[i]);
  std::int64_t exponent = decimal.exponent;
  // An extra digit 1 stands for the dropped ones, keeping the magnitude just above the kept
  // digits: 12 with exponent 3 becomes 121e2, or 12.1e3.
  if (decimal.dropped_nonzero) text[n++] = '1', --exponent;
  std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "e%lld", static_cast<long long>(exponent));
  return std::strtof(text, nullptr);
}

}  // namespace tradecalc
