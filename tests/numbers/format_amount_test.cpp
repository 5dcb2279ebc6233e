// format_amount() against fixed expectations and against the C library.
//
// glibc's printf("%f") converts the exact binary value and rounds half to
// even, which is our rule, so it serves as the oracle for every finite value.
// It differs from us only on NaNs with the sign bit set ("-nan").
#include "numbers/format_amount.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace tradecalc {
namespace {

// Guard bytes after the room format_amount() may use: it must not touch them.
constexpr char kGuard = '#';
constexpr std::size_t kGuardBytes = 16;

std::string ours(double value) {
  char text[kMaxAmountChars + kGuardBytes];
  std::memset(text, kGuard, sizeof text);
  const std::size_t length = format_amount(value, text);
  if (length > kMaxAmountChars) return "<length " + std::to_string(length) + ">";
  for (std::size_t i = kMaxAmountChars; i < sizeof text; ++i) {
    if (text[i] != kGuard) return "<wrote past kMaxAmountChars>";
  }
  return std::string(text, length);
}

std::string libc(double value) {
  if (std::isnan(value)) return "nan";  // glibc writes "-nan" for a set sign bit
  char text[512];
  const int length = std::snprintf(text, sizeof text, "%f", value);
  return std::string(text, static_cast<std::size_t>(length));
}

// The value as hexfloat and raw bits, so that a failure names it exactly
// (the sign of zero and NaN payloads included).
std::string describe(double value) {
  char text[96];
  std::snprintf(text, sizeof text, "%a (bits 0x%016llx)", value,
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
  return text;
}

double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// How many random values each sampled test checks; TRADECALC_FORMAT_SAMPLES
// raises it for a longer run.
std::uint64_t sample_count(std::uint64_t fallback) {
  const char* text = std::getenv("TRADECALC_FORMAT_SAMPLES");
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoull(text, nullptr, 10);
}

// A fixed seed keeps a failure reproducible; TRADECALC_FORMAT_SEED varies it.
std::uint64_t seed() {
  const char* text = std::getenv("TRADECALC_FORMAT_SEED");
  return text == nullptr ? 0x7ade'ca1cULL : std::strtoull(text, nullptr, 0);
}

// Compares with the C library and stops the test after a few mismatches so
// that one fault does not flood the log.
struct OracleCheck {
  int failures = 0;
  bool check(double value) {
    const std::string expected = libc(value);
    const std::string actual = ours(value);
    if (expected == actual) return true;
    ADD_FAILURE() << describe(value) << "\n  ours: " << actual << "\n  libc: " << expected;
    return ++failures < 10;
  }
};

struct Case {
  const char* what;
  double value;
  std::string expected;
};

const std::string kDblMaxDigits =
    "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781"
    "7154045895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586"
    "8508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184"
    "124858368";

const Case kCases[] = {
    // The worked trade: 7.04, 7.25, 1000 shares on Shanghai.
    {"worked buy cost", 7072.679960727692, "7072.679961"},
    {"worked sell proceeds", 7216.375, "7216.375000"},
    {"small integer", 1.0, "1.000000"},
    {"negative", -2.0, "-2.000000"},
    {"zero", 0.0, "0.000000"},
    {"negative zero", -0.0, "-0.000000"},
    {"below half a millionth, negative", -1e-7, "-0.000000"},

    // Exact ties: a value is k + 1/2 millionths exactly when its lowest set
    // bit is 2^-7 (10^6 = 2^6 * 5^6).
    {"tie 2^-7 = 0.0078125 rounds down to even", 0x1p-7, "0.007812"},
    {"tie 3 * 2^-7 = 0.0234375 rounds up to even", 0x3p-7, "0.023438"},
    {"negative tie rounds the magnitude", -0x3p-7, "-0.023438"},
    {"tie under a 46-bit integer part, down", 0x1p45 + 0x1p-7, "35184372088832.007812"},
    {"tie under a 46-bit integer part, up", 0x1p45 + 0x3p-7, "35184372088832.023438"},
    {"tie with all 53 bits used", 0x1.fffffffffffffp45, "70368744177663.992188"},
    // Decimal halfways that are not exact: the binary value decides.
    {"5e-7 is just below the tie", 5e-7, "0.000000"},
    {"1.5e-6 is just above the tie", 1.5e-6, "0.000002"},
    {"2.5e-6 is just above the tie", 2.5e-6, "0.000003"},

    // Carries from the sixth decimal into the units.
    {"0.9999995 carries", 0.9999995, "1.000000"},
    {"9.9999995 is below the tie", 9.9999995, "9.999999"},
    {"9.9999996 carries into a new digit", 9.9999996, "10.000000"},
    {"999999.9999996 carries to a million", 999999.9999996, "1000000.000000"},
    {"99999999.9999996 carries to nine digits", 99999999.9999996, "100000000.000000"},
    {"99999999.999999 keeps eight", 99999999.999999, "99999999.999999"},
    {"100000000.5 has nine", 100000000.5, "100000000.500000"},

    // Either side of 256: below it a fraction has more than 44 bits, and its
    // millionths no longer fit in 64 bits before the shift.
    {"just below 2^8, 53 bits, carries", 0x1.fffffffffffffp7, "256.000000"},
    {"2^8 minus a tie", 256.0 - 0x1p-7, "255.992188"},
    {"2^8 plus 2^-44", 0x1p8 + 0x1p-44, "256.000000"},
    {"2^8 plus a tie", 0x1p8 + 0x3p-7, "256.023438"},

    // The rounding of the decimals at the edges of its two paths: up to 44
    // fraction bits the product with 10^6 fits in 64 bits; from 45 to 73 it
    // takes 128 bits, with the half and the bits below it read apart.
    {"tie at 44 fraction bits, the last narrow ones, down to even", 0x1.0002000000000p+8, "256.007812"},
    {"one ulp above it: only the ulp breaks the tie", 0x1.0002000000001p+8, "256.007813"},
    {"one ulp below it", 0x1.0001fffffffffp+8, "256.007812"},
    {"tie at 45 fraction bits, the first wide ones, down to even", 0x1.0004000000000p+7, "128.007812"},
    {"tie at 45 fraction bits, up to even", 0x1.000c000000000p+7, "128.023438"},
    {"one ulp above the tie at 45 bits", 0x1.0004000000001p+7, "128.007813"},
    {"one ulp below the tie at 45 bits", 0x1.0003fffffffffp+7, "128.007812"},
    // The product of a fraction with 10^6 = 2^6 × 5^6 has no set bit below
    // bit 6. These put the product at an even millionth, a half, and 2^6 more
    // (or less): bit 6 is the only one past the half, the farthest place a
    // tie can be broken from.
    {"half and 2^6 at 44 bits", 0x1.0007668c26139p+8, "256.028909"},
    {"half less 2^6 at 44 bits", 0x1.00049973d9ec7p+8, "256.017966"},
    {"half and 2^6 at 45 bits", 0x1.0009668c26139p+7, "128.018361"},
    {"half less 2^6 at 45 bits", 0x1.000e9973d9ec7p+7, "128.028514"},
    {"half and 2^6 at 59 bits", 0x1.fb65668c26139p-7, "0.015485"},
    // Three quarters of a millionth past an even one: the half and only the
    // bit just below it, the nearest place a tie can be broken from.
    {"three quarters at 45 bits: the bit next to the half breaks it", 0x1.0006000000000p+7, "128.011719"},
    {"three quarters at 59 bits", 0x1.8000000000000p-7, "0.011719"},
    // 2^-7 has 59 fraction bits, the most a tie can have.
    {"one ulp above the tie at 59 bits", 0x1.0000000000001p-7, "0.007813"},
    {"one ulp below 2^-7, at 60 bits", 0x1.fffffffffffffp-8, "0.007812"},
    // At 73 fraction bits, the last the product is computed for, amounts in
    // [2^-21, 2^-20) round to 0 or 1 millionth; from 74 bits on all are 0.
    {"the double after 5e-7, 73 bits: rounds up", 0x1.0c6f7a0b5ed8ep-21, "0.000001"},
    {"6e-7 at 73 bits", 0x1.421f5f40d8376p-21, "0.000001"},
    {"the largest double at 73 bits", 0x1.fffffffffffffp-21, "0.000001"},
    {"the smallest double at 73 bits", 0x1.0000000000000p-21, "0.000000"},
    {"the largest double at 74 bits", 0x1.fffffffffffffp-22, "0.000000"},

    // Around the 64-bit integer limit and the end of the fraction bits.
    {"largest double with a fraction", 0x1.fffffffffffffp51, "4503599627370495.500000"},
    {"2^53 - 1", 0x1.fffffffffffffp52, "9007199254740991.000000"},
    {"largest double below 2^64", 0x1.fffffffffffffp63, "18446744073709549568.000000"},
    {"2^64 needs more than 64 bits", 0x1p64, "18446744073709551616.000000"},
    {"1e22 is exact", 1e22, "10000000000000000000000.000000"},
    {"1e23 is not", 1e23, "99999999999999991611392.000000"},

    // The ends of the range.
    {"smallest subnormal", 0x0.0000000000001p-1022, "0.000000"},
    {"negative smallest subnormal", -0x0.0000000000001p-1022, "-0.000000"},
    {"smallest normal", DBL_MIN, "0.000000"},
    {"largest double", DBL_MAX, kDblMaxDigits + ".000000"},
    {"most negative double", -DBL_MAX, "-" + kDblMaxDigits + ".000000"},
    {"2^1023", 0x1p1023,
     "8988465674311579538646525953945123668089884894711532863671504057886633790275048156635423866120376801"
     "0560056939935696678829394884407208311246423715319737062188883946712432742638151109800623047059726541"
     "4760425028844190753411712314407369565552704136185816752553422931491199736229692398581524176781648121"
     "12068608.000000"},

    {"infinity", std::numeric_limits<double>::infinity(), "inf"},
    // The quick path takes 2^8 <= |amount| and integer parts up to 10^8 - 2;
    // each boundary, both sides, and a rounding carry inside and outside it.
    {"2^8, the smallest amount the quick path takes", 0x1p8, "256.000000"},
    {"just below 2^8, carried to 256", 0x1.fffffffffffffp7, "256.000000"},
    {"just below -2^8, carried, with the sign", -0x1.fffffffffffffp7, "-256.000000"},
    {"negative, quick", -256.5, "-256.500000"},
    {"negative, below 2^8", -255.5, "-255.500000"},
    {"carry into the units, quick", 0x1.34bffffe5280dp+10, "1235.000000"},
    {"10^8 - 2 carried to 10^8 - 1, the last integer part taken", 0x1.7d783fbffffe5p+26, "99999999.000000"},
    {"10^8 - 1, the first handed on", 99999999.25, "99999999.250000"},
    {"10^8 - 1 carried to 10^8", 0x1.7d783ffffffe5p+26, "100000000.000000"},
    {"tie 300 + 2^-7 rounds down to even, quick", 300.0078125, "300.007812"},
    {"tie 300 + 3 * 2^-7 rounds up to even, quick", 300.0234375, "300.023438"},
    // The quick path spreads the integer part over the bytes of one word and
    // drops its leading zero bytes, and writes the decimals as three digit
    // pairs: every integer length it takes (3 to 8 digits), zeros inside the
    // integer and in each pair of decimals, a digit in every byte.
    {"four integer digits", 4096.5, "4096.500000"},
    {"five digits, zeros inside", 10000.0625, "10000.062500"},
    {"six digits, a tie to even in the decimals", 100000.0078125, "100000.007812"},
    {"seven digits", 1000001.25, "1000001.250000"},
    {"eight digits, no leading zero byte", 10000000.75, "10000000.750000"},
    {"eight different digits", 98765432.03125, "98765432.031250"},
    {"eight digits after the sign", -12345678.5, "-12345678.500000"},
    {"zeros in the first two pairs of decimals", 300.0009765625, "300.000977"},
    {"nines in the first pairs of decimals", 70000.9990234375, "70000.999023"},
    {"negative infinity", -std::numeric_limits<double>::infinity(), "-inf"},
    {"quiet NaN", std::numeric_limits<double>::quiet_NaN(), "nan"},
    {"NaN with the sign bit", from_bits(0xfff8'0000'0000'0000), "nan"},
    {"signalling NaN payload", from_bits(0x7ff0'0000'0000'0001), "nan"},
    {"negative NaN, all payload bits", from_bits(0xffff'ffff'ffff'ffff), "nan"},
};

TEST(FormatAmount, FixedCases) {
  for (const Case& c : kCases) {
    EXPECT_EQ(ours(c.value), c.expected) << c.what << ": " << describe(c.value);
    // The table itself is checked against the C library, so a wrong
    // expectation cannot hide a wrong result.
    EXPECT_EQ(libc(c.value), c.expected) << "table entry disagrees with libc: " << c.what;
  }
}

TEST(FormatAmount, LongestTextFillsTheRoomExactly) {
  EXPECT_EQ(ours(-DBL_MAX).size(), kMaxAmountChars);
}

// Every bit pattern: uniform over the binades, so the tiny, the huge and the
// subnormal are all well represented, and NaN payloads of both signs.
TEST(FormatAmount, RandomBitPatternsMatchLibc) {
  std::mt19937_64 random(seed());
  OracleCheck oracle;
  const std::uint64_t count = sample_count(100000);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!oracle.check(from_bits(random()))) return;
  }
}

// The binades where the decimals matter (from below 10^-6 to beyond 2^64):
// random significands under exponents from 2^-30 to 2^70.
TEST(FormatAmount, RandomAmountsWhereDecimalsMatterMatchLibc) {
  std::mt19937_64 random(seed() + 1);
  std::uniform_int_distribution<int> exponent(-30, 70);
  OracleCheck oracle;
  const std::uint64_t count = sample_count(100000);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t sign = (random() & 1) << 63;
    const auto biased = static_cast<std::uint64_t>(1023 + exponent(random));
    const std::uint64_t stored = random() & ((std::uint64_t{1} << 52) - 1);
    if (!oracle.check(from_bits(sign | biased << 52 | stored))) return;
  }
}

// Near the six-decimal halfway points, where a formatter that rounds once too
// often or compares the remainder wrongly goes wrong: the double nearest to
// N.dddddd5 and its neighbours a few ulps either side, for integer parts of
// every size up to 2^53.
TEST(FormatAmount, NearHalfwayPointsMatchLibc) {
  std::mt19937_64 random(seed() + 2);
  std::uniform_int_distribution<int> integer_bits(0, 53);
  OracleCheck oracle;
  const std::uint64_t count = sample_count(20000);
  for (std::uint64_t i = 0; i < count; ++i) {
    const int bits = integer_bits(random);
    const std::uint64_t integer = bits == 0 ? 0 : random() >> (64 - bits);
    const auto micros = static_cast<unsigned>(random() % 1000000);
    char decimal[64];
    std::snprintf(decimal, sizeof decimal, "%s%llu.%06u5", (random() & 1) != 0 ? "-" : "",
                  static_cast<unsigned long long>(integer), micros);
    const double nearest = std::strtod(decimal, nullptr);
    double below = nearest;
    double above = nearest;
    if (!oracle.check(nearest)) return;
    for (int ulps = 0; ulps < 3; ++ulps) {
      below = std::nextafter(below, -INFINITY);
      above = std::nextafter(above, INFINITY);
      if (!oracle.check(below) || !oracle.check(above)) return;
    }
  }
}

// Exact ties: odd multiples of 2^-7 with random integer parts up to 2^46
// (the most that leaves the 2^-7 bit inside 53 bits).
TEST(FormatAmount, ExactTiesRoundToEvenLikeLibc) {
  std::mt19937_64 random(seed() + 3);
  std::uniform_int_distribution<int> significant_bits(1, 53);
  OracleCheck oracle;
  const std::uint64_t count = sample_count(50000);
  for (std::uint64_t i = 0; i < count; ++i) {
    const int bits = significant_bits(random);
    const std::uint64_t odd = (random() >> (64 - bits)) | 1;
    const double tie = std::ldexp(static_cast<double>(odd), -7);  // exact: odd < 2^53
    if (!oracle.check((random() & 1) != 0 ? -tie : tie)) return;
  }
}

}  // namespace
}  // namespace tradecalc
