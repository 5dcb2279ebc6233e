// The exact decimal-to-float conversion, checked against exact oracles: a
// table of strings with their correctly rounded bits, hand-derived edge cases,
// glibc's strtof (correctly rounded), and every float's shortest round trip
// and the exact midpoints between neighbouring floats.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "numbers/decimal_to_float.h"

namespace tradecalc {
namespace {

// Builds the digits as the "%f" scanner collects them: leading zeros dropped,
// at most kMaxSignificantDigits kept, a sticky flag for non-zero digits past
// the budget, and an explicit exponent held at 2^60 while all its digits are
// read. Accepts [+-]digits[.digits][(e|E)[+-]digits] and the forms without
// digits on one side of the point.
DecimalDigits digits_of(std::string_view text) {
  DecimalDigits decimal;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) decimal.negative = text[i++] == '-';
  bool after_point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      after_point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    if (decimal.count == 0 && digit == 0) {
      if (after_point) --decimal.exponent;
    } else if (decimal.count < kMaxSignificantDigits) {
      decimal.digits[decimal.count++] = static_cast<unsigned char>(digit);
      if (after_point) --decimal.exponent;
    } else {
      decimal.dropped_nonzero |= digit != 0;
      if (!after_point) ++decimal.exponent;
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr std::int64_t kCap = std::int64_t{1} << 60;
    std::int64_t exponent = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      exponent = exponent >= kCap / 10 ? kCap : exponent * 10 + (text[i] - '0');
    }
    decimal.exponent += negative ? -exponent : exponent;
  }
  EXPECT_EQ(i, text.size()) << "malformed test string " << text;
  return decimal;
}

std::uint32_t bits_of(float x) { return std::bit_cast<std::uint32_t>(x); }

std::uint32_t convert_bits(std::string_view text) { return bits_of(decimal_to_float(digits_of(text))); }

std::string describe(std::uint32_t bits) {
  char text[80];
  std::snprintf(text, sizeof text, "%08X (%a)", bits, double{std::bit_cast<float>(bits)});
  return text;
}

// Compares with expected bits; the failure names the string and prints both
// results in hex and hexfloat, where the last bit and the sign of zero show.
testing::AssertionResult converts_to(const std::string& text, std::uint32_t expected) {
  const std::uint32_t got = convert_bits(text);
  if (got == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\"" << (text.size() > 200 ? text.substr(0, 200) + "..." : text)
                                     << "\": expected " << describe(expected) << ", got "
                                     << describe(got);
}

std::string zeros(std::size_t n) { return std::string(n, '0'); }
std::string nines(std::size_t n) { return std::string(n, '9'); }

TEST(DecimalToFloat, EveryLineOfTheReferenceTable) {
  std::ifstream file(TRADECALC_TEST_DATA "/decimal-to-binary32.tsv");
  ASSERT_TRUE(file) << "cannot open decimal-to-binary32.tsv";
  std::string line;
  int lines = 0, failures = 0;
  while (std::getline(file, line)) {
    ++lines;
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << "line " << lines;
    const auto expected = static_cast<std::uint32_t>(std::stoul(line.substr(tab + 1), nullptr, 16));
    const testing::AssertionResult result = converts_to(line.substr(0, tab), expected);
    if (!result && ++failures <= 20) ADD_FAILURE() << "line " << lines << ": " << result.message();
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(lines, 46093);
}

// 2^-150, half the smallest subnormal, written out exactly (106 digits),
// without its exponent "e-46".
const std::string kHalfSmallestSubnormal =
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625";
// 2^-126 - 2^-150, halfway between the largest subnormal and the smallest
// normal: 113 significant digits, the most any halfway point has; without its
// exponent "e-38".
const std::string kSubnormalBoundary =
    "1.1754942807573642917278829910357665133228589927589904276829631184250030649651730385585324256680905818939208984375";
// 2^128 - 2^103, halfway between the largest float and 2^128.
const std::string kOverflowBoundary = "340282356779733661637539395458142568448";

// (2^25 - 3) × 2^-150, halfway between the floats 2^-125 - 2^-148 and
// 2^-125 - 2^-149; without its exponent "e-38".
const std::string k113DigitTie =
    "2.3509884914498053672149124358850538621499114215048837615401376489965919354407919428240347770042717456817626953125";

// The digits (with a point, no exponent) lowered by one unit of the last
// one and followed by 150 nines: just below the number, by far less than the
// 128-digit budget can show.
std::string just_below(std::string digits) {
  std::size_t i = digits.size();
  while (digits[--i] == '0' || digits[i] == '.') {
    if (digits[i] == '0') digits[i] = '9';
  }
  --digits[i];
  return digits + nines(150);
}

struct EdgeCase {
  const char* what;
  std::string text;
  std::uint32_t bits;
};

TEST(DecimalToFloat, EdgeCases) {
  const EdgeCase cases[] = {
      // Signed zeros: a zero, or a magnitude rounding to zero, keeps its sign.
      {"zero", "0", 0x00000000},
      {"negative zero", "-0", 0x80000000},
      {"negative zero with digits and exponent", "-000.000e+99", 0x80000000},
      {"negative underflow", "-1e-50", 0x80000000},
      {"typical price", "7.04", 0x40E147AE},
      {"typical count", "1000", 0x447A0000},
      {"negative typical", "-12.345", 0xC145851F},
      // Exact ties between two floats go to the even significand; anything
      // beyond the tie, even one digit past the 128-digit budget, goes up.
      {"tie above 2^24, even is below", "16777217", 0x4B800000},
      {"tie above 2^24, even is above", "16777219", 0x4B800002},
      {"tie plus a digit beyond the budget", "16777217." + zeros(200) + "1", 0x4B800001},
      {"tie less a digit beyond the budget", "16777216." + nines(200), 0x4B800000},
      {"tie with 128 digits then zeros", "16777217." + zeros(300), 0x4B800000},
      // (2^24 + 1) × 2^60 ± 1: the tie hides in the top bits of a 26-digit
      // integer and only its last bit decides.
      {"large integer just above a tie", "19342814266755571402145793", 0x69800001},
      {"large integer just below a tie", "19342814266755571402145791", 0x69800000},
      {"tie in the fraction", "1.00000005960464477539062500", 0x3F800000},
      {"tie in the fraction plus", "1.00000005960464477539062500" + zeros(150) + "1", 0x3F800001},
      // The fast path's one-rounding shortcut for up to 19 digits: with 10^-1
      // cut short in the table, the product for a tie lands one unit below
      // the halfway point, which must send it to the exact path, not round
      // it down (even is above here).
      {"tie through a cut power of ten", "16777219.0", 0x4B800002},
      {"tie with 19 digits, the most the fast path takes", "16777219." + zeros(11), 0x4B800002},
      // The fast path's shortcut for exact powers of ten (10^0 to 10^27 are
      // exact in the table): the top 64 bits of the product sit exactly on
      // a halfway point and only the low 64 bits, non-zero, put the value
      // above it. Even is below each, so losing the low word's sticky bit
      // rounds them down. A 19-digit count just above 2^63 (2^63 + 2^39 + 1),
      // with the tie itself and just below it; then through 10^1, 10^13 and
      // 10^22, each with the number one unit below it.
      {"19 digits above 2^63, the low word breaks the tie", "9223372586610589697", 0x5F000001},
      {"19 digits above 2^63 on the tie", "9223372586610589696", 0x5F000000},
      {"19 digits above 2^63 just below the tie", "9223372586610589695", 0x5F000000},
      {"times 10^1, the low word breaks the tie", "7378698069288471757e1", 0x60800001},
      {"times 10^1, one unit below", "7378698069288471756e1", 0x60800000},
      {"times 10^13, the low word breaks the tie", "8112964325030996016e13", 0x74800001},
      {"times 10^13, one unit below", "8112964325030996015e13", 0x74800000},
      {"times 10^22, the low word breaks the tie", "8512304711207206e22", 0x7E801435},
      {"times 10^22, one unit below", "8512304711207205e22", 0x7E801434},
      // (2^24 + 3) × 2^40: 20 digits; without its 20th digit the fast path
      // would see a number below the tie.
      {"20-digit integer tie, the 20th digit not zero", "18446747372244434944", 0x5F800002},
      // Non-zero digits past the first 19 break the tie, up to the 128th
      // (the last one kept), and beyond it however many zeros follow.
      {"tie plus its 128th digit", "1.000000059604644775390625" + zeros(102) + "1", 0x3F800001},
      {"tie plus digit 780 of 800", "1.000000059604644775390625" + zeros(754) + "1" + zeros(20), 0x3F800001},
      // The exact path for integers reads the top 64 bits of twice the
      // number; 2^20 here is the bit just below them, the nearest place the
      // tie can be broken from (just above a tie, the farthest).
      {"large integer tie plus the bit below the top 64", "19342814266755571403194368", 0x69800001},
      {"large integer tie", "19342814266755571402145792", 0x69800000},
      // (2^25 - 3) × 2^-150: a tie of 113 significant digits, as many as any
      // has, with even below, so that a budget of fewer digits (cutting it
      // and setting the sticky flag) would round it up.
      {"113-digit tie, even below", k113DigitTie + "e-38", 0x00FFFFFE},
      {"just above the 113-digit tie", k113DigitTie + zeros(14) + "1e-38", 0x00FFFFFF},
      {"just below the 113-digit tie", just_below(k113DigitTie) + "e-38", 0x00FFFFFE},
      // The bottom of the range: 2^-149 and half of it.
      {"smallest subnormal", "1.40129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203125e-45", 0x00000001},
      {"shortest smallest subnormal", "1e-45", 0x00000001},
      {"half the smallest subnormal: tie to zero", kHalfSmallestSubnormal + "e-46", 0x00000000},
      {"just above half the smallest subnormal", kHalfSmallestSubnormal + "0001e-46", 0x00000001},
      {"far beyond the budget above the half", kHalfSmallestSubnormal + zeros(400) + "1e-46", 0x00000001},
      {"just below half the smallest subnormal", just_below(kHalfSmallestSubnormal) + "e-46", 0x00000000},
      {"below the range check", "9.9e-47", 0x00000000},
      {"smallest subnormal from a long tail", "0." + zeros(45) + "99", 0x00000001},
      {"largest subnormal/smallest normal tie", kSubnormalBoundary + "e-38", 0x00800000},
      {"just below that tie", just_below(kSubnormalBoundary) + "e-38", 0x007FFFFF},
      {"just above that tie", kSubnormalBoundary + zeros(20) + "1e-38", 0x00800000},
      {"smallest normal", "1.17549435082228750796873653722224567781866555677208752150875170627841725945472717285156250e-38", 0x00800000},
      // The top of the range: the largest float, and the halfway point to
      // 2^128 from which everything is infinite (the tie goes to the even 2^128).
      {"largest float", "340282346638528859811704183484516925440", 0x7F7FFFFF},
      {"shortest largest float", "3.4028235e38", 0x7F7FFFFF},
      {"overflow boundary", kOverflowBoundary, 0x7F800000},
      {"just below the overflow boundary", "340282356779733661637539395458142568447." + nines(200), 0x7F7FFFFF},
      {"negative overflow", "-" + kOverflowBoundary, 0xFF800000},
      {"just above the range check", "1e39", 0x7F800000},
      {"largest power of ten in range", "1e38", 0x7E967699},
      {"many digits, large", "1" + zeros(38) + ".5", 0x7E967699},
      // Exponents far outside the range, as the scanner caps them.
      {"huge exponent", "1e9223372036854775808", 0x7F800000},
      {"huge negative exponent", "1e-9223372036854775809", 0x00000000},
      {"huge exponent cancelled by leading zeros", "0." + zeros(50) + "1e52", 0x41200000},
      {"zero with a huge exponent", "0e99999999999999999999", 0x00000000},
      {"long integer part with negative exponent", "1" + zeros(300) + "e-300", 0x3F800000},
      {"long fraction with positive exponent", "0." + zeros(300) + "1e301", 0x3F800000},
  };
  for (const EdgeCase& c : cases) {
    EXPECT_TRUE(converts_to(c.text, c.bits)) << c.what;
    // glibc's strtof rounds correctly at any length: a wrong expectation in
    // the table cannot hide a wrong result.
    EXPECT_EQ(describe(bits_of(std::strtof(c.text.c_str(), nullptr))), describe(c.bits))
        << "table entry disagrees with strtof: " << c.what;
  }
}

// The sticky flag means "plus something strictly between 0 and one unit of
// the last kept digit", whatever the number of kept digits: the scanner only
// sets it after 128 digits, but the contract does not depend on that.
TEST(DecimalToFloat, StickyFlagLiesStrictlyAboveTheDigits) {
  struct Case {
    const char* text;
    std::uint32_t without, with;
  } const cases[] = {
      {"16777217", 0x4B800000, 0x4B800001},  // a tie becomes "above the tie"
      {"16777216", 0x4B800000, 0x4B800000},  // less than half a unit above
      {"7006492321624085354618647916449580656401309709382578858785341419448955413429303007433190941810607910156249e-151",
       0x00000000, 0x00000000},  // one unit below the tie, plus less than one
  };
  for (const Case& c : cases) {
    DecimalDigits decimal = digits_of(c.text);
    EXPECT_EQ(bits_of(decimal_to_float(decimal)), c.without) << c.text;
    decimal.dropped_nonzero = true;
    EXPECT_EQ(bits_of(decimal_to_float(decimal)), c.with) << c.text << " with the sticky flag";
    decimal.negative = true;
    EXPECT_EQ(bits_of(decimal_to_float(decimal)), c.with | 0x80000000u) << "-" << c.text;
  }
}

// The scanner keeps exponents within ±2^62 with 128 digits; the extremes must
// give 0 or infinity at once rather than overflow or loop.
TEST(DecimalToFloat, ExtremeExponentsOfTheRecord) {
  DecimalDigits decimal;
  decimal.count = kMaxSignificantDigits;
  std::fill(std::begin(decimal.digits), std::end(decimal.digits), static_cast<unsigned char>(9));
  decimal.dropped_nonzero = true;
  const std::int64_t extreme = std::int64_t{1} << 62;
  for (const bool negative : {false, true}) {
    decimal.negative = negative;
    const std::uint32_t sign = negative ? 0x80000000u : 0;
    decimal.exponent = extreme;
    EXPECT_EQ(bits_of(decimal_to_float(decimal)), sign | 0x7F800000u);
    decimal.exponent = -extreme;
    EXPECT_EQ(bits_of(decimal_to_float(decimal)), sign);
    // 0.999...9 (128 nines, and more) × 10^39 is still below 10^39 but far
    // above the overflow boundary; × 10^-45 it is just below 10^-45.
    decimal.exponent = 39 - kMaxSignificantDigits;
    EXPECT_EQ(bits_of(decimal_to_float(decimal)), sign | 0x7F800000u);
    decimal.exponent = -45 - kMaxSignificantDigits;
    EXPECT_EQ(bits_of(decimal_to_float(decimal)), sign | 0x00000001u);  // 1e-45 rounds to 2^-149
  }
}

// Random plain decimals against glibc's strtof, which rounds correctly to
// float here: short and long digit strings, points anywhere, exponents
// reaching past both ends of the float range.
TEST(DecimalToFloat, AgreesWithStrtofOnRandomDecimals) {
  std::mt19937_64 random(20240611);
  const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::string text;
  for (int n = 0; n < 200000; ++n) {
    text.clear();
    if (pick(4) == 0) text += '-';
    const std::size_t length_class = pick(10);
    const std::size_t length = 1 + (length_class < 6 ? pick(9) : length_class < 9 ? pick(25) : pick(300));
    text.append(pick(3) == 0 ? pick(5) : 0, '0');
    const std::size_t point = pick(length + 1);
    for (std::size_t i = 0; i < length; ++i) {
      if (i == point) text += '.';
      // Extra zeros and nines make long runs of them, which put values next
      // to ties and to the ends of binades.
      const std::size_t r = pick(16);
      text += static_cast<char>('0' + (r < 10 ? r : r < 13 ? 0 : 9));
    }
    if (pick(2) == 0) {
      const int exponent = static_cast<int>(pick(100)) - 60;
      text += 'e';
      text += std::to_string(exponent);
    }
    const float expected = std::strtof(text.c_str(), nullptr);
    ASSERT_TRUE(converts_to(text, bits_of(expected)));
  }
}

// ---- The quick conversion of short decimals ---------------------------------

// n / 10^k spelled as a plain decimal.
std::string plain_decimal(std::uint64_t n, int k) {
  std::string digits = std::to_string(n);
  if (k == 0) return digits;
  const auto places = static_cast<std::size_t>(k);
  if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
  digits.insert(digits.size() - places, ".");
  return digits;
}

// Every fraction length it takes, and significands from 1 to 2^64 - 1, half
// of them close under the 32-bit limit of its narrow division or over it,
// against glibc's strtof; with both signs, and a zero keeping its sign.
TEST(QuickDecimalToFloat, AgreesWithStrtofOverItsWholeRange) {
  std::mt19937_64 random(20241214);
  for (int k = 0; k <= kMaxQuickFractionDigits; ++k) {
    std::vector<std::uint64_t> significands = {1, 9, UINT32_MAX, std::uint64_t{UINT32_MAX} + 1,
                                               9999999999999999999u, UINT64_MAX};
    for (int n = 0; n < 4000; ++n) {
      const auto bits = static_cast<unsigned>(1 + random() % 64);
      std::uint64_t value = random() >> (64 - bits);
      if (n % 2 == 0) value = (std::uint64_t{1} << 32) + (random() % 64) - 32;
      significands.push_back(value == 0 ? 1 : value);
    }
    for (const std::uint64_t n : significands) {
      const std::string text = plain_decimal(n, k);
      const float expected = std::strtof(text.c_str(), nullptr);
      ASSERT_EQ(describe(bits_of(expected)), describe(bits_of(quick_decimal_to_float(false, n, k)))) << text;
      ASSERT_EQ(describe(bits_of(-expected)), describe(bits_of(quick_decimal_to_float(true, n, k)))) << text;
      ASSERT_EQ(describe(bits_of(expected)), describe(bits_of(wide_decimal_to_float(false, n, k)))) << text;
    }
    EXPECT_EQ(bits_of(-0.0f), bits_of(quick_decimal_to_float(true, 0, k)));
    EXPECT_EQ(bits_of(0.0f), bits_of(quick_decimal_to_float(false, 0, k)));
  }
}

// The exact model of its rounding: (2m + 1) × 5^k / 10^k is the point
// halfway between the floats m × 2^(1-k) and (m + 1) × 2^(1-k) (m of 24
// bits), a tie that goes to the even one; one unit of the last decimal
// either side goes to the nearer. Pins the remainder of the division as the
// sticky bit (a lost remainder turns "just above" into a tie), ties to even,
// and the shift that keeps the quotient two bits beyond a float's.
TEST(QuickDecimalToFloat, TiesAndTheirNeighboursAtEveryFractionLength) {
  std::mt19937_64 random(20241215);
  for (int k = 1; k <= kMaxQuickFractionDigits; ++k) {
    std::uint64_t five = 1;
    for (int i = 0; i < k; ++i) five *= 5;
    for (int n = 0; n < 200; ++n) {
      const std::uint64_t m = (std::uint64_t{1} << 23) + random() % (std::uint64_t{1} << 23);
      const std::uint64_t tie = (2 * m + 1) * five;  // below 2^25 × 5^16 < 2^63
      const auto below = std::ldexp(static_cast<float>(m), 1 - k);
      const auto above = std::ldexp(static_cast<float>(m + 1), 1 - k);
      const float even = m % 2 == 0 ? below : above;
      ASSERT_EQ(bits_of(even), bits_of(quick_decimal_to_float(false, tie, k))) << plain_decimal(tie, k);
      ASSERT_EQ(bits_of(below), bits_of(quick_decimal_to_float(false, tie - 1, k))) << plain_decimal(tie - 1, k);
      ASSERT_EQ(bits_of(above), bits_of(quick_decimal_to_float(false, tie + 1, k))) << plain_decimal(tie + 1, k);
    }
  }
}

// The short numbers quick_decimal_to_float() divides in double: the nearest
// numbers either side of the point halfway between two floats, where a
// double rounding would show. With X = (2m + 1) × 5^k (m of 24 bits),
// X / 2^s / 10^k is that halfway point between m × 2^(1-s-k) and
// (m + 1) × 2^(1-s-k); floor(X / 2^s) / 10^k lies just below it and one
// more just above, or the floor is the point itself when 2^s divides X, a
// tie that goes to the even float. Every shift s that keeps the number below
// 2^32 and the neighbours between the two floats, at every fraction length
// up to ten. Pins the rule that the division stays on the exact quotient's
// side of every halfway point.
TEST(QuickDecimalToFloat, ShortNumbersEitherSideOfAHalfwayPoint) {
  std::mt19937_64 random(20261214);
  for (int k = 0; k <= 10; ++k) {
    std::uint64_t five = 1;
    for (int i = 0; i < k; ++i) five *= 5;
    for (int n = 0; n < 2000; ++n) {
      const std::uint64_t m = (std::uint64_t{1} << 23) + random() % (std::uint64_t{1} << 23);
      const std::uint64_t x = (2 * m + 1) * five;  // below 2^25 × 5^10 < 2^49
      // Up to 2^s = 5^k the numbers are no further apart than half the gap
      // between the floats, so the two neighbours lie within it.
      for (int shift = std::max(0, static_cast<int>(std::bit_width(x)) - 32); std::uint64_t{1} << shift <= five;
           ++shift) {
        const std::uint64_t floor = x >> shift;
        const auto below = std::ldexp(static_cast<float>(m), 1 - shift - k);
        const auto above = std::ldexp(static_cast<float>(m + 1), 1 - shift - k);
        const bool tie = floor << shift == x;
        const float at_floor = tie ? (m % 2 == 0 ? below : above) : below;
        ASSERT_EQ(bits_of(at_floor), bits_of(quick_decimal_to_float(false, floor, k))) << plain_decimal(floor, k);
        if (floor + 1 < (std::uint64_t{1} << 32)) {
          ASSERT_EQ(bits_of(above), bits_of(quick_decimal_to_float(false, floor + 1, k)))
              << plain_decimal(floor + 1, k);
        }
      }
    }
  }
}

// Every price of two decimals below 2^24 hundredths (167772.16), both
// signs, against the integer division: the one fraction length people type
// most, proved on whatever unit the tests run on.
TEST(QuickDecimalToFloat, EveryShortTwoDecimalPriceAgreesWithTheIntegerDivision) {
  for (std::uint64_t n = 0; n < (std::uint64_t{1} << 24); ++n) {
    const bool negative = n % 2 != 0;
    const float expected = wide_decimal_to_float(negative, n, 2);
    const float got = quick_decimal_to_float(negative, n, 2);
    if (bits_of(got) != bits_of(expected)) {
      FAIL() << plain_decimal(n, 2) << ": " << describe(bits_of(got)) << " instead of " << describe(bits_of(expected));
    }
  }
}

// Checks float `bits` (finite, sign clear): its shortest-enough decimal
// ("%.9g" always reads back) converts back; the exact midpoint to the next
// float up goes to the even one of the two; the midpoint moved by a digit
// far beyond the 128-digit budget, either way, goes to the nearer one.
testing::AssertionResult round_trips(std::uint32_t bits) {
  const float value = std::bit_cast<float>(bits);
  char text[400];
  std::snprintf(text, sizeof text, "%.9g", double{value});
  if (const std::uint32_t got = convert_bits(text); got != bits) {
    return testing::AssertionFailure() << text << ": expected " << describe(bits) << ", got "
                                       << describe(got);
  }
  // Both floats and their midpoint are exact in double; "%.150e" prints
  // every digit of it (at most 113 are significant).
  const double next = bits == 0x7F7FFFFFu ? std::ldexp(1.0, 128)
                                          : double{std::bit_cast<float>(bits + 1)};
  const double midpoint = double{value} + (next - double{value}) / 2;
  std::snprintf(text, sizeof text, "%.150e", midpoint);
  std::string exact = text;
  const std::size_t e = exact.find('e');
  const std::string mantissa = exact.substr(0, e), exponent = exact.substr(e);
  const std::uint32_t even = (bits & 1) == 0 ? bits : bits + 1;
  struct Probe {
    std::string text;
    std::uint32_t expected;
  } const probes[] = {
      {exact, even},
      {mantissa + zeros(100) + "1" + exponent, bits + 1},
      {just_below(mantissa) + exponent, bits},
  };
  for (const Probe& probe : probes) {
    if (const std::uint32_t got = convert_bits(probe.text); got != probe.expected) {
      return testing::AssertionFailure() << probe.text << ": expected " << describe(probe.expected)
                                         << ", got " << describe(got);
    }
  }
  return testing::AssertionSuccess();
}

// Every `stride`-th positive finite float, split over threads.
void sweep_floats(std::uint32_t stride) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  std::vector<std::string> failures(threads);
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (std::uint64_t bits = std::uint64_t{t} * stride; bits <= 0x7F7FFFFFu;
           bits += std::uint64_t{threads} * stride) {
        const testing::AssertionResult result = round_trips(static_cast<std::uint32_t>(bits));
        if (!result) {
          failures[t] = result.message();
          return;
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
}

TEST(DecimalToFloat, FloatsAndMidpointsAtTheEdges) {
  for (const std::uint32_t bits : {0x00000000u, 0x00000001u, 0x00000002u, 0x007FFFFFu, 0x00800000u,
                                   0x00800001u, 0x3F7FFFFFu, 0x3F800000u, 0x4B7FFFFFu, 0x4B800000u,
                                   0x7F7FFFFEu, 0x7F7FFFFFu}) {
    EXPECT_TRUE(round_trips(bits));
  }
}

// A prime stride visits every binade and every low-bit pattern. Set
// TRADECALC_FLOAT_SWEEP_STRIDE to a smaller stride for more: 257 takes about
// 30 s of processor time, 1 checks all 2^31 - 2^23 positive finite floats
// (about three hours of processor time, spread over the cores).
TEST(DecimalToFloat, FloatsAndMidpointsSweep) {
  const char* stride = std::getenv("TRADECALC_FLOAT_SWEEP_STRIDE");
  const unsigned long chosen = stride != nullptr ? std::strtoul(stride, nullptr, 10) : 0;
  sweep_floats(chosen >= 1 && chosen <= 0x7F800000u ? static_cast<std::uint32_t>(chosen) : 40009);
}

}  // namespace
}  // namespace tradecalc
