/*
 * Turns a failed check into a report on stderr and an abort; escaped() keeps raw input bytes
 * readable, while describe() and same_bits() work on a float's bits.
 */
#include "tests/fuzz/fuzz_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tradecalc::fuzz {

std::string escaped(std::string_view bytes, std::size_t limit) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    // Unsigned, so that byte 0xFF prints as \xFF and not as a sign-extended int.
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  if (bytes.size() > limit) text += "... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

std::string describe(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char text[64];
  std::snprintf(text, sizeof text, "0x%08X (%a)", static_cast<unsigned>(bits), static_cast<double>(value));
  return text;
}

void fail(std::string_view what, std::string_view input, const std::string& details) {
  // A string_view need not end in a zero byte, so its length goes along as the precision.
  std::fprintf(stderr, "\n*** %.*s\n    input: \"%s\"\n    %s\n", static_cast<int>(what.size()), what.data(),
               escaped(input).c_str(), details.c_str());
  std::abort();
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace tradecalc::fuzz
