// The "%d" and "%f" conversions on their own: for each input, what is stored
// (to the bit, with the sign of zero), how the conversion ends, and what stays
// unread. Every case runs with the input arriving whole and arriving one,
// two, three and eight bytes per refill, so refills fall inside numbers,
// signs, exponents and runs of whitespace; the results must not depend on it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "formatted_io/number_scan.h"
#include "tests/float_check.h"
#include "tests/formatted_io/memory_input.h"

namespace tradecalc {
namespace {

using test::consumed;
using test::MemoryInput;
using test::same_float;
using test::shown;
using test::unread;

// Eight: the word a short number is read in, filled only from a block's start.
constexpr std::size_t kBlockSizes[] = {test::kWholeBlock, 1, 2, 3, 8};
constexpr std::int32_t kIntSentinel = -12345;
constexpr float kFloatSentinel = -99.25f;
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr float kInf = std::numeric_limits<float>::infinity();

const char* status_name(ScanStatus status) {
  switch (status) {
    case ScanStatus::stored: return "stored";
    case ScanStatus::failed: return "failed";
    case ScanStatus::ended: return "ended";
  }
  return "?";
}

// The stream's own count of what it has consumed, across every refill, must
// be the source's: the dialogue tells progress from it.
void expect_offset_is_consumed(const MemoryInput& memory) {
  EXPECT_EQ(stream_offset(memory.input), consumed(memory));
}

// ---- "%d" -------------------------------------------------------------------

struct IntCase {
  const char* input;
  ScanStatus status;
  std::int32_t value;  // when stored; otherwise the field keeps its old value
  const char* unread;
};

// Names the case in test listings (the input, quoted) instead of dumping its bytes.
void PrintTo(const IntCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.input)); }

const IntCase kIntCases[] = {
    {"  \n\n  12abc\n", ScanStatus::stored, 12, "abc\n"},
    {"+2", ScanStatus::stored, 2, ""},
    {"007\n", ScanStatus::stored, 7, "\n"},
    {"-0", ScanStatus::stored, 0, ""},
    {"-17 ", ScanStatus::stored, -17, " "},
    {"0x1", ScanStatus::stored, 0, "x1"},
    {"1.5", ScanStatus::stored, 1, ".5"},
    {"12", ScanStatus::stored, 12, ""},
    {"\t\v\f\r 3", ScanStatus::stored, 3, ""},
    // A sign stays taken when no digit follows it.
    {"- 1", ScanStatus::failed, kIntSentinel, " 1"},
    {"-x", ScanStatus::failed, kIntSentinel, "x"},
    {"+-1", ScanStatus::failed, kIntSentinel, "-1"},
    // The end of the input after the sign ends a number already begun: a
    // matching failure, as at any other byte; only whitespace before the
    // end of the input is the end.
    {"-", ScanStatus::failed, kIntSentinel, ""},
    {" \n+", ScanStatus::failed, kIntSentinel, ""},
    {"abc", ScanStatus::failed, kIntSentinel, "abc"},
    {"  .5", ScanStatus::failed, kIntSentinel, ".5"},
    {"\xA3\xAC" "1", ScanStatus::failed, kIntSentinel, "\xA3\xAC" "1"},
    // 0xFF where the read begins is a byte like any other, not the end of
    // the input (which a byte of 0xFF mixed up with "no byte", -1, would
    // give): a UTF-16 file begins FF FE.
    {"\xFF\xFE" "1", ScanStatus::failed, kIntSentinel, "\xFF\xFE" "1"},
    {" \n\xFF", ScanStatus::failed, kIntSentinel, "\xFF"},
    {"", ScanStatus::ended, kIntSentinel, ""},
    {"   \n", ScanStatus::ended, kIntSentinel, ""},
    // The 32-bit limits, and saturation beyond them: every digit is taken.
    {"2147483647", ScanStatus::stored, kIntMax, ""},
    {"2147483648", ScanStatus::stored, kIntMax, ""},
    {"-2147483648", ScanStatus::stored, kIntMin, ""},
    {"-2147483649", ScanStatus::stored, kIntMin, ""},
    {"4294967297", ScanStatus::stored, kIntMax, ""},  // wrapping would give 1: Shanghai
    {"4294967296x", ScanStatus::stored, kIntMax, "x"},
    {"-4294967295", ScanStatus::stored, kIntMin, ""},  // wrapping would give 1
    {"99999999999999999999", ScanStatus::stored, kIntMax, ""},
    {"-99999999999999999999,", ScanStatus::stored, kIntMin, ","},
    // Leading zeros do not count towards the range.
    {"0000000000000000000000000042", ScanStatus::stored, 42, ""},
    {"-0000000000000000000002147483648", ScanStatus::stored, kIntMin, ""},
    {"+0000000000000000000002147483647", ScanStatus::stored, kIntMax, ""},
    // Numbers followed by a buffered byte are read straight from the buffer
    // when they have at most nine digits: the last one taken so, and the
    // first handed to the digit-by-digit read, which saturates.
    {"-123456789,", ScanStatus::stored, -123456789, ","},
    {"999999999\n", ScanStatus::stored, 999999999, "\n"},
    {"2147483648\n", ScanStatus::stored, kIntMax, "\n"},
    {"-2147483649\n", ScanStatus::stored, kIntMin, "\n"},
    {"-0\n", ScanStatus::stored, 0, "\n"},
    {"+\n", ScanStatus::failed, kIntSentinel, "\n"},
};

class IntScan : public testing::TestWithParam<IntCase> {};

TEST_P(IntScan, StoresTakesAndLeaves) {
  const IntCase& c = GetParam();
  for (const std::size_t block : kBlockSizes) {
    SCOPED_TRACE("input \"" + shown(c.input) + "\", block " + std::to_string(block));
    MemoryInput memory(c.input, block);
    std::int32_t value = kIntSentinel;
    const ScanStatus status = scan_int(memory.input, value);
    EXPECT_STREQ(status_name(c.status), status_name(status));
    EXPECT_EQ(c.value, value);
    EXPECT_EQ(shown(c.unread), shown(unread(memory)));
    expect_offset_is_consumed(memory);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, IntScan, testing::ValuesIn(kIntCases));

TEST(IntScanSequence, SignThenBlankFailsAndTheNextReadTakesTheNumber) {
  MemoryInput memory("- 1\n");
  std::int32_t value = 5;
  EXPECT_EQ(ScanStatus::failed, scan_int(memory.input, value));
  EXPECT_EQ(5, value);
  EXPECT_EQ(1u, stream_offset(memory.input));  // the sign: progress, so no line is dropped
  EXPECT_EQ(ScanStatus::stored, scan_int(memory.input, value));
  EXPECT_EQ(1, value);
  EXPECT_EQ("\n", unread(memory));
}

TEST(IntScanSequence, AFailureAfterWhitespaceOnlyCountsNoProgress) {
  MemoryInput memory(" \n\t abc", 1);
  std::int32_t value = 5;
  EXPECT_EQ(ScanStatus::failed, scan_int(memory.input, value));
  EXPECT_EQ(4u, stream_offset(memory.input));
  // Nothing more is taken by trying again.
  EXPECT_EQ(ScanStatus::failed, scan_int(memory.input, value));
  EXPECT_EQ(4u, stream_offset(memory.input));
  EXPECT_EQ("abc", unread(memory));
}

// ---- "%f" -------------------------------------------------------------------

struct FloatCase {
  const char* input;
  ScanStatus status;
  float value;  // when stored; otherwise the field keeps its old value
  const char* unread;
};

// Names the case in test listings (the input, quoted) instead of dumping its bytes.
void PrintTo(const FloatCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.input)); }

// 1 + 2^-24, the point halfway between 1 and the next float, written out in
// full, and the same followed by many zeros and a final 1: beyond any digit
// budget, that 1 alone decides to round up.
#define HALFWAY_AFTER_1 "1.000000059604644775390625"
#define ZEROS_50 "00000000000000000000000000000000000000000000000000"
#define ZEROS_200 ZEROS_50 ZEROS_50 ZEROS_50 ZEROS_50
#define ZEROS_130 ZEROS_50 ZEROS_50 "000000000000000000000000000000"

const FloatCase kFloatCases[] = {
    {"7.04", ScanStatus::stored, 7.03999996185302734375f, ""},
    {"  \n 7.04\n", ScanStatus::stored, 7.03999996185302734375f, "\n"},
    {"1.5", ScanStatus::stored, 1.5f, ""},
    {".5", ScanStatus::stored, 0.5f, ""},
    {"5.", ScanStatus::stored, 5.0f, ""},
    {"5.,", ScanStatus::stored, 5.0f, ","},
    {"-.5e1", ScanStatus::stored, -5.0f, ""},
    {"+.5", ScanStatus::stored, 0.5f, ""},
    {"1e5", ScanStatus::stored, 100000.0f, ""},
    {"1E+2x", ScanStatus::stored, 100.0f, "x"},
    {"25e-2", ScanStatus::stored, 0.25f, ""},
    {"1e5.5", ScanStatus::stored, 100000.0f, ".5"},
    {"1.5.3", ScanStatus::stored, 1.5f, ".3"},
    {"007.50", ScanStatus::stored, 7.5f, ""},
    {"1000.00001", ScanStatus::stored, 1000.0f, ""},
    {"1000.00006103515625", ScanStatus::stored, 1000.00006103515625f, ""},
    {"7.04\xA3\xAC", ScanStatus::stored, 7.03999996185302734375f, "\xA3\xAC"},
    // Zeros keep their sign.
    {"-0", ScanStatus::stored, -0.0f, ""},
    {"-0.000e7", ScanStatus::stored, -0.0f, ""},
    {"0.0", ScanStatus::stored, 0.0f, ""},
    {"-1e-99999999999999999999", ScanStatus::stored, -0.0f, ""},
    {"1e-46", ScanStatus::stored, 0.0f, ""},
    // Beyond the float range: an infinity of the number's sign.
    {"1e39", ScanStatus::stored, kInf, ""},
    {"-1e99999999999999999999", ScanStatus::stored, -kInf, ""},
    {"0e99999999999999999999", ScanStatus::stored, 0.0f, ""},
    {"340282356779733661637539395458142568447", ScanStatus::stored, FLT_MAX, ""},
    {"340282356779733661637539395458142568448", ScanStatus::stored, kInf, ""},  // halfway: to even
    // Many digits: leading zeros, and digits past any budget.
    {"0." ZEROS_200 "1e201", ScanStatus::stored, 1.0f, ""},
    {"1" ZEROS_200 "e-200", ScanStatus::stored, 1.0f, ""},
    {HALFWAY_AFTER_1, ScanStatus::stored, 1.0f, ""},
    {HALFWAY_AFTER_1 ZEROS_200, ScanStatus::stored, 1.0f, ""},
    {HALFWAY_AFTER_1 ZEROS_200 "1", ScanStatus::stored, 1.0f + 0x1p-23f, ""},
    // A dropped non-zero digit stays noted through the zeros after it.
    {HALFWAY_AFTER_1 ZEROS_200 "1" ZEROS_200, ScanStatus::stored, 1.0f + 0x1p-23f, ""},
    {"1.00000005960464477539062499999999999999999999", ScanStatus::stored, 1.0f, ""},
    // An integer part longer than the 128 digits kept, then a point: what
    // the integer part dropped crosses the point. Three places dropped and
    // an exponent that cancels all 131 (1e-3 if they were lost); a fraction
    // past the budget moves nothing.
    {"1" ZEROS_130 ".5e-130,", ScanStatus::stored, 1.0f, ","},
    // A tie whose deciding 1 lies past the budget in the integer part, then
    // a bare point and an exponent: just above 2^24 + 1, so up (down to the
    // even 2^24 if the dropped digit were forgotten at the point).
    {"16777217" ZEROS_130 "1.e-131", ScanStatus::stored, 16777218.0f, ""},
    {"16777217" ZEROS_130 "1.000e-131", ScanStatus::stored, 16777218.0f, ""},
    // A share count of 19 digits just above 2^63 whose tie only the low
    // word of the fast path's product breaks: up to 2^63 + 2^40.
    {"9223372586610589697\n", ScanStatus::stored, 0x1.000002p63f, "\n"},
    // Numbers followed by a buffered byte, read straight from the buffer when
    // they have at most 19 digits and 16 after the point, and by the
    // general read otherwise; the boundaries of that choice, each side:
    // 19 and 20 digits, 16 and 17 after the point, leading zeros counted.
    {"1234567890123456789\n", ScanStatus::stored, 0x891088p37f, "\n"},
    {"12345678901234567890\n", ScanStatus::stored, 0xab54aap40f, "\n"},
    {"9999999999999999999,", ScanStatus::stored, 0x8ac723p40f, ","},
    {"0.9999999999999999999,", ScanStatus::stored, 1.0f, ","},
    {"0.0000000000000001\n", ScanStatus::stored, 0xe69595p-77f, "\n"},
    {"0.00000000000000001\n", ScanStatus::stored, 0xb877aap-80f, "\n"},
    {"00000000000000000007.5\n", ScanStatus::stored, 7.5f, "\n"},
    // Ties between floats and the digits just past them: to even on an
    // exact tie (a zero remainder), away from it by a remainder either way.
    {"16777217\n", ScanStatus::stored, 16777216.0f, "\n"},
    {"8388608.5\n", ScanStatus::stored, 8388608.0f, "\n"},
    {"8388609.5\n", ScanStatus::stored, 8388610.0f, "\n"},
    {"8388608.500000000001\n", ScanStatus::stored, 8388609.0f, "\n"},
    {"8388608.499999999999\n", ScanStatus::stored, 8388608.0f, "\n"},
    {"99999999.99999999\n", ScanStatus::stored, 100000000.0f, "\n"},
    // A number read in one word, where eight bytes are buffered from its
    // first digit or point: its digits and point must fit seven bytes and be
    // ended by a byte in the eighth or before. The edges each side: seven
    // and eight bytes, a point in the last byte, eight digits, an exponent
    // letter after; a point with no digit on one side; bytes of 0x8A and
    // above, whose marks carry into the next byte, ending the number.
    {"1234.56,00000", ScanStatus::stored, 1234.56f, ",00000"},
    {"12345.67,0000", ScanStatus::stored, 12345.67f, ",0000"},
    {"1234567,00000", ScanStatus::stored, 1234567.0f, ",00000"},
    {"12345678,0000", ScanStatus::stored, 12345678.0f, ",0000"},
    {"1234567.5,000", ScanStatus::stored, 1234567.5f, ",000"},
    {"123456.7e1,00", ScanStatus::stored, 1234567.0f, ",00"},
    {"123.4E+1,0000", ScanStatus::stored, 1234.0f, ",0000"},
    {"12.5e,0000000", ScanStatus::failed, kFloatSentinel, ",0000000"},
    {".5,0000000000", ScanStatus::stored, 0.5f, ",0000000000"},
    {"5.,0000000000", ScanStatus::stored, 5.0f, ",0000000000"},
    {".,0000000000", ScanStatus::failed, kFloatSentinel, ",0000000000"},
    {"-.e1,0000000", ScanStatus::failed, kFloatSentinel, "e1,0000000"},
    {"-x,000000000", ScanStatus::failed, kFloatSentinel, "x,000000000"},
    {"-12.5,0000000", ScanStatus::stored, -12.5f, ",0000000"},
    {"+0.25 0000000", ScanStatus::stored, 0.25f, " 0000000"},
    {"-0.00,0000000", ScanStatus::stored, -0.0f, ",0000000"},
    {"7.04\xFF\xFF\xFF\xFF\xFF", ScanStatus::stored, 7.03999996185302734375f, "\xFF\xFF\xFF\xFF\xFF"},
    {"12\x8A" "34.5,000", ScanStatus::stored, 12.0f, "\x8A" "34.5,000"},
    {"1.\xFF" "5,00000", ScanStatus::stored, 1.0f, "\xFF" "5,00000"},
    {"0.\xA3\xAC" "0000000", ScanStatus::stored, 0.0f, "\xA3\xAC" "0000000"},
    {"9999999\n0000", ScanStatus::stored, 9999999.0f, "\n0000"},
    {"1.2.3\n0000", ScanStatus::stored, 1.2f, ".3\n0000"},
    // What the quick read must hand on: an exponent after the digits, a
    // sign on zero, a second point.
    {"45.02e1\n", ScanStatus::stored, 0xe1199ap-15f, "\n"},
    {"45.02E+1,", ScanStatus::stored, 0xe1199ap-15f, ","},
    {"-45.02,", ScanStatus::stored, -0xb4147bp-18f, ","},
    {"-0.00\n", ScanStatus::stored, -0.0f, "\n"},
    {"4.5.02\n", ScanStatus::stored, 4.5f, ".02\n"},
    {"-.\n", ScanStatus::failed, kFloatSentinel, "\n"},
    // No digit before the exponent: nothing stored; a sign or "." stays taken.
    {"e5", ScanStatus::failed, kFloatSentinel, "e5"},
    {".", ScanStatus::failed, kFloatSentinel, ""},  // the end after a begun number: failed, not ended
    {".x", ScanStatus::failed, kFloatSentinel, "x"},
    {"-.e1", ScanStatus::failed, kFloatSentinel, "e1"},
    {"-x", ScanStatus::failed, kFloatSentinel, "x"},
    {"--1", ScanStatus::failed, kFloatSentinel, "-1"},
    {"+", ScanStatus::failed, kFloatSentinel, ""},
    {" -.", ScanStatus::failed, kFloatSentinel, ""},
    {"", ScanStatus::ended, kFloatSentinel, ""},
    {"   \n", ScanStatus::ended, kFloatSentinel, ""},
    {",7", ScanStatus::failed, kFloatSentinel, ",7"},
    // 0xFF where the read begins, and where a number ends: a byte, not the end.
    {"\xFF\xFE" "7", ScanStatus::failed, kFloatSentinel, "\xFF\xFE" "7"},
    {"\t\xFF", ScanStatus::failed, kFloatSentinel, "\xFF"},
    {"7.04\xFF", ScanStatus::stored, 7.03999996185302734375f, "\xFF"},
    // An exponent letter without a digit fails, with what it took staying taken.
    {"1e+x", ScanStatus::failed, kFloatSentinel, "x"},
    {"1ex", ScanStatus::failed, kFloatSentinel, "x"},
    {"1e,2", ScanStatus::failed, kFloatSentinel, ",2"},
    {"1e", ScanStatus::failed, kFloatSentinel, ""},
    {"1e-", ScanStatus::failed, kFloatSentinel, ""},
    // Not numbers here: hexadecimal, infinity, not-a-number.
    {"0x1p3", ScanStatus::stored, 0.0f, "x1p3"},
    {"inf", ScanStatus::failed, kFloatSentinel, "inf"},
    {"-inf", ScanStatus::failed, kFloatSentinel, "inf"},
    {"nan", ScanStatus::failed, kFloatSentinel, "nan"},
    {"INFINITY", ScanStatus::failed, kFloatSentinel, "INFINITY"},
};

class FloatScan : public testing::TestWithParam<FloatCase> {};

TEST_P(FloatScan, StoresTakesAndLeaves) {
  const FloatCase& c = GetParam();
  for (const std::size_t block : kBlockSizes) {
    SCOPED_TRACE("input \"" + shown(c.input) + "\", block " + std::to_string(block));
    MemoryInput memory(c.input, block);
    float value = kFloatSentinel;
    const ScanStatus status = scan_float(memory.input, value);
    EXPECT_STREQ(status_name(c.status), status_name(status));
    EXPECT_TRUE(same_float(c.value, value));
    EXPECT_EQ(shown(c.unread), shown(unread(memory)));
    expect_offset_is_consumed(memory);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FloatScan, testing::ValuesIn(kFloatCases));

TEST(FloatScanLong, AHundredThousandDigitsAreReadExactly) {
  // A count just above the halfway point between 1 and the next float, the
  // deciding digit a hundred thousand places in; read one byte per refill.
  const std::string input = HALFWAY_AFTER_1 + std::string(100000, '0') + "1\n";
  MemoryInput memory(input, 1);
  float value = 0;
  EXPECT_EQ(ScanStatus::stored, scan_float(memory.input, value));
  EXPECT_TRUE(same_float(1.0f + 0x1p-23f, value));
  EXPECT_EQ("\n", unread(memory));
  EXPECT_EQ(input.size() - 1, stream_offset(memory.input));
}

// The explicit exponent is held at a cap while it is read; the cap must leave
// room for an exponent that undoes the place value of 17 million digits (at
// 2^24 these read as infinity). This pins only that floor: no input of a
// testable size reaches the cap itself.
TEST(FloatScanLong, AnExponentCancelsSeventeenMillionDigits) {
  constexpr std::size_t kDigits = 17'000'000;
  const auto with_zeros = [](const char* head, std::size_t zeros, const char* tail) {
    std::string text = head;
    text.append(zeros, '0');
    return text.append(tail);
  };
  for (const std::string& input : {with_zeros("1", kDigits, "e-17000000,"),
                                   with_zeros("0.", kDigits - 1, "1e+17000000,")}) {
    SCOPED_TRACE(input.substr(0, 3) + "...");
    MemoryInput memory(input, test::kWholeBlock);
    float value = 0;
    EXPECT_EQ(ScanStatus::stored, scan_float(memory.input, value));
    EXPECT_TRUE(same_float(1.0f, value));
    EXPECT_EQ(",", unread(memory));
  }
}

TEST(FloatScanLong, ALongExponentIsTakenWhole) {
  const std::string input = "1e-" + std::string(5000, '9') + ",";
  MemoryInput memory(input, 3);
  float value = 1;
  EXPECT_EQ(ScanStatus::stored, scan_float(memory.input, value));
  EXPECT_TRUE(same_float(0.0f, value));
  EXPECT_EQ(",", unread(memory));
}

TEST(ReadFailure, ActsAsTheEndOfTheInput) {
  MemoryInput memory("12", 1, /*fail=*/true);
  std::int32_t value = 0;
  EXPECT_EQ(ScanStatus::stored, scan_int(memory.input, value));
  EXPECT_EQ(12, value);
  EXPECT_TRUE(memory.input.failed);
  EXPECT_EQ(ScanStatus::ended, scan_int(memory.input, value));
  // Once ended the source is not asked again.
  const int refills = memory.refills;
  EXPECT_EQ(ScanStatus::ended, scan_int(memory.input, value));
  EXPECT_EQ(refills, memory.refills);
}

}  // namespace
}  // namespace tradecalc
