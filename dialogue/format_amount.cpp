// PLACEHOLDER until the exact formatter lands: goes through snprintf.
#include "dialogue/format_amount.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tradecalc {

std::size_t format_amount(double amount, char* text) {
  if (std::isnan(amount)) { std::memcpy(text, "nan", 3); return 3; }
  char buffer[400];
  const int n = std::snprintf(buffer, sizeof buffer, "%f", amount);
  std::memcpy(text, buffer, static_cast<std::size_t>(n));
  return static_cast<std::size_t>(n);
}

}  // namespace tradecalc
