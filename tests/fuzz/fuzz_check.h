// What a fuzz target does when a check fails: it describes the disagreement
// (floats in hexfloat, so a wrong last bit or a wrong sign of zero shows) and
// aborts, which makes libFuzzer keep the input that caused it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tradecalc::fuzz {

// The input's first bytes with everything but printable ASCII escaped.
std::string escaped(std::string_view bytes, std::size_t limit = 200);

// The float's bits and its hexfloat spelling, e.g. "0x3f000000 (0x1p-1)".
std::string describe(float value);

[[noreturn]] void fail(std::string_view what, std::string_view input, const std::string& details);

// Bit-for-bit equality: tells -0 from +0 and compares NaNs by their bits.
bool same_bits(float a, float b);

}  // namespace tradecalc::fuzz
