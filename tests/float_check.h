// Exact comparisons of floating-point results for the tests: equal means the
// same bits (so +0 and -0 differ), or both NaN; a failure prints both values
// in hexfloat, where the last bit and the sign of zero show.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tradecalc::test {

inline std::string hexfloat(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%a (%.17g)", x, x);
  return text;
}

inline testing::AssertionResult same_double(double expected, double actual) {
  if (std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(actual) ||
      (std::isnan(expected) && std::isnan(actual))) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "expected " << hexfloat(expected) << ", got "
                                     << hexfloat(actual);
}

inline testing::AssertionResult same_float(float expected, float actual) {
  if (std::bit_cast<std::uint32_t>(expected) == std::bit_cast<std::uint32_t>(actual) ||
      (std::isnan(expected) && std::isnan(actual))) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "expected " << hexfloat(double{expected}) << ", got "
                                     << hexfloat(double{actual});
}

// An amount as "%f" prints it; the C library's printf rounds the exact
// binary value, so this is an exact reading of the last printed digit.
inline std::string six_decimals(double x) {
  char text[400];
  std::snprintf(text, sizeof text, "%f", x);
  return text;
}

}  // namespace tradecalc::test
