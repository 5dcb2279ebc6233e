// The C library as an oracle for the reads, where its rules and ours agree.
//
// Random plain decimal strings (blanks, signs, leading zeros, long fractions,
// exponents around the float range, separators and junk after them) are read
// with scan_fields and with the C library's fscanf over the same bytes in the
// "C" locale, for "%d", "%f" and the trade format. The returned count, every
// field bit for bit, and the position where each read stopped must agree. The
// C side reads from fmemopen() and reports its position with ftell(), which
// counts the byte it pushed back as unread, just as our one byte of
// push-back does; the end of the string is the end of the input for both.
//
// Where the two differ on purpose, the generator stays clear and the
// Deliberate tests below state our side:
//  - an exponent letter with no digit after it ("1e", "1ex", "1e+,"): we fail
//    with the letter taken, as the C standard reads it; C libraries differ
//    (glibc stores 1 and takes the letter);
//  - "%d" beyond 32 bits: we store the nearest limit; 64-bit glibc wraps;
//  - hexadecimal forms, "inf" and "nan": not numbers here.
// So the junk after a number never starts with e, x, i, n or p (in either
// case).
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "formatted_io/scan_fields.h"
#include "dialogue/texts.h"
#include "tests/float_check.h"
#include "tests/formatted_io/memory_input.h"

namespace tradecalc {
namespace {

using test::consumed;
using test::MemoryInput;
using test::same_float;
using test::shown;
using test::unread;

constexpr int kStringsPerFormat = 20000;
constexpr std::uint64_t kSeed = 20240611;

// A deterministic source of choices: mt19937_64's output is fixed by the
// standard, unlike the distributions built on it.
struct Chooser {
  std::mt19937_64 engine{kSeed};
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine() % n); }
  bool one_in(std::size_t n) { return below(n) == 0; }
  char digit() { return static_cast<char>('0' + below(10)); }
  template <std::size_t N>
  const char* pick(const char* const (&options)[N]) { return options[below(N)]; }
};

std::string digits(Chooser& chooser, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += chooser.digit();
  return out;
}

// How many digits a part gets: mostly a few, sometimes many.
std::size_t digit_count(Chooser& chooser, std::size_t usual) {
  if (chooser.one_in(12)) return 20 + chooser.below(70);
  return chooser.below(usual + 1);
}

// One number as typed, perhaps malformed: no digits at all, a lone sign or
// point. With `exponents`, a well-formed exponent may follow the digits.
std::string number(Chooser& chooser, bool exponents, bool& has_digits) {
  std::string out;
  if (chooser.one_in(3)) out += chooser.one_in(2) ? '-' : '+';
  if (chooser.one_in(6)) out += std::string(1 + chooser.below(12), '0');
  out += digits(chooser, digit_count(chooser, 5));
  if (chooser.one_in(2)) out += '.' + digits(chooser, digit_count(chooser, 8));
  has_digits = out.find_first_of("0123456789") != std::string::npos;
  if (exponents && has_digits && chooser.one_in(3)) {
    out += chooser.one_in(2) ? 'e' : 'E';
    if (chooser.one_in(2)) out += chooser.one_in(2) ? '-' : '+';
    if (chooser.one_in(8)) out += std::string(1 + chooser.below(5), '0');
    out += std::to_string(chooser.below(51));
  }
  return out;
}

// What may follow a number: nothing that would extend it in either reading.
const char* const kJunk[] = {"", "", "", "\n", " ", ",", ";", ":", "abc", "\xA3\xAC", ".", ".5",
                             "-", "+", " 7", "\t\n", "/", "#", "\xC9\xCF", "%", "1"};
const char* const kBlanks[] = {"", "", "", " ", "\t", "\n", "  \n ", "\r\n"};
// Between the fields of a trade line: mostly right, sometimes not.
const char* const kSeparators[] = {",", ",", ", ", ",\n", ",\r\n  ", " ,", "\n,", ",,", ";", "", "\xA3\xAC"};

std::string one_field_input(Chooser& chooser, bool exponents) {
  bool has_digits = false;
  std::string out = chooser.pick(kBlanks) + number(chooser, exponents, has_digits);
  std::string junk = chooser.pick(kJunk);
  // A "1" right after the number would only lengthen it.
  if (junk == "1") junk = "?1";
  return out + junk;
}

std::string trade_input(Chooser& chooser) {
  std::string out = chooser.pick(kBlanks);
  for (int field = 0; field < 3; ++field) {
    bool has_digits = false;
    out += number(chooser, true, has_digits);
    if (!has_digits) break;  // the read fails here; junk or the end of the input follows
    if (field < 2) out += chooser.pick(kSeparators);
  }
  std::string junk = chooser.pick(kJunk);
  if (junk == "1") junk = " 1";
  return out + junk;
}

struct LibcRead {
  int result;
  long position;
};

template <typename... Fields>
LibcRead libc_read(const std::string& input, const char* format, Fields*... fields) {
  std::string copy = input;
  FILE* file = fmemopen(copy.data(), copy.size(), "r");
  if (file == nullptr) return {-2, -1};
  const int result = std::fscanf(file, format, fields...);
  const long position = std::ftell(file);
  std::fclose(file);
  return {result, position};
}

std::size_t block_for(Chooser& chooser) {
  return chooser.one_in(2) ? test::kWholeBlock : 1 + chooser.below(7);
}

class LibcOracle : public testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(LibcOracle, FloatReadsAgree) {
  Chooser chooser;
  for (int i = 0; i < kStringsPerFormat; ++i) {
    const std::string input = one_field_input(chooser, true);
    SCOPED_TRACE("input \"" + shown(input) + "\"");
    float theirs = -1.25f;
    const LibcRead libc = libc_read(input, "%f", &theirs);
    MemoryInput memory(input, block_for(chooser));
    float ours = -1.25f;
    ASSERT_EQ(libc.result, scan_fields(memory.input, "%f", {&ours}));
    ASSERT_TRUE(same_float(theirs, ours));
    ASSERT_EQ(static_cast<std::size_t>(libc.position), consumed(memory));
  }
}

TEST_F(LibcOracle, IntReadsAgreeWithin32Bits) {
  Chooser chooser;
  for (int i = 0; i < kStringsPerFormat; ++i) {
    const std::string input = one_field_input(chooser, chooser.one_in(2));
    SCOPED_TRACE("input \"" + shown(input) + "\"");
    long long wide = 7;
    const LibcRead libc = libc_read(input, "%lld", &wide);
    int narrow = 7;
    const LibcRead libc_int = libc_read(input, "%d", &narrow);
    MemoryInput memory(input, block_for(chooser));
    std::int32_t ours = 7;
    ASSERT_EQ(libc_int.result, scan_fields(memory.input, "%d", {&ours}));
    ASSERT_EQ(static_cast<std::size_t>(libc_int.position), consumed(memory));
    // Within the int range the C library's value is ours; beyond it we hold
    // the nearest limit, which "%lld" (saturating at the 64-bit limits) shows.
    constexpr long long kMin = std::numeric_limits<std::int32_t>::min();
    constexpr long long kMax = std::numeric_limits<std::int32_t>::max();
    ASSERT_EQ(libc.result, libc_int.result);
    ASSERT_EQ(static_cast<std::int32_t>(wide < kMin ? kMin : wide > kMax ? kMax : wide), ours);
  }
}

TEST_F(LibcOracle, TradeReadsAgree) {
  Chooser chooser;
  for (int i = 0; i < kStringsPerFormat; ++i) {
    const std::string input = trade_input(chooser);
    SCOPED_TRACE("input \"" + shown(input) + "\"");
    float theirs[3] = {-1.25f, -1.25f, -1.25f};
    const LibcRead libc = libc_read(input, "%f, %f, %f", &theirs[0], &theirs[1], &theirs[2]);
    MemoryInput memory(input, block_for(chooser));
    float ours[3] = {-1.25f, -1.25f, -1.25f};
    ASSERT_EQ(libc.result, scan_fields(memory.input, kTradeFormat, {&ours[0], &ours[1], &ours[2]}));
    for (int field = 0; field < 3; ++field) ASSERT_TRUE(same_float(theirs[field], ours[field])) << field;
    ASSERT_EQ(static_cast<std::size_t>(libc.position), consumed(memory));
  }
}

// ---- Where we differ from the C library on purpose --------------------------

struct DeliberateCase {
  const char* format;
  const char* input;
  int result;
  float value;  // the field after the read (it starts at -1.25)
  const char* unread;
};

const DeliberateCase kDeliberateCases[] = {
    // An exponent letter without a digit: a matching failure, letter taken.
    {"%f", "1e", 0, -1.25f, ""},
    {"%f", "1ex", 0, -1.25f, "x"},
    {"%f", "1E+,", 0, -1.25f, ","},
    {"%f", "100ergs", 0, -1.25f, "rgs"},
    // Hexadecimal, infinity and not-a-number are not numbers.
    {"%f", "0x1p3", 1, 0.0f, "x1p3"},
    {"%f", "-0X10", 1, -0.0f, "X10"},
    {"%f", "inf", 0, -1.25f, "inf"},
    {"%f", "-infinity", 0, -1.25f, "infinity"},
    {"%f", "nan(123)", 0, -1.25f, "nan(123)"},
};

TEST(Deliberate, FloatReadsOnOurSideOfTheDifference) {
  for (const DeliberateCase& c : kDeliberateCases) {
    SCOPED_TRACE(std::string("input \"") + c.input + "\"");
    MemoryInput memory(c.input);
    float value = -1.25f;
    EXPECT_EQ(c.result, scan_fields(memory.input, c.format, {&value}));
    EXPECT_TRUE(same_float(c.value, value));
    EXPECT_EQ(c.unread, unread(memory));
  }
}

TEST(Deliberate, IntReadsSaturateBeyond32Bits) {
  struct Case {
    const char* input;
    std::int32_t value;
  };
  const Case cases[] = {
      {"4294967297", std::numeric_limits<std::int32_t>::max()},  // wraps to 1 in 64-bit glibc
      {"-4294967295", std::numeric_limits<std::int32_t>::min()},
      {"18446744073709551617", std::numeric_limits<std::int32_t>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    MemoryInput memory(c.input);
    std::int32_t value = 0;
    EXPECT_EQ(1, scan_fields(memory.input, kMarketFormat, {&value}));
    EXPECT_EQ(c.value, value);
    EXPECT_EQ("", unread(memory));
  }
}

// The end of the input inside a number, after its first byte: a matching
// failure (0) for both, not the end of the input (kEndOfInput), which only
// whitespace before the end gives. Pinned here, not left to the random
// strings, since it decides whether the dialogue ends at once.
TEST_F(LibcOracle, EndOfInputInsideANumberIsAMatchingFailure) {
  const char* const inputs[] = {"-", "+", ".", " -.", "\n+.", "", " \n\t"};
  for (const char* input : inputs) {
    SCOPED_TRACE("input \"" + shown(input) + "\"");
    float their_float = -1.25f;
    int their_int = 7;
    const LibcRead libc_float = libc_read(input, "%f, %f, %f", &their_float, &their_float, &their_float);
    const LibcRead libc_int = libc_read(input, "%d", &their_int);
    MemoryInput float_memory(input, 1);
    MemoryInput int_memory(input, 1);
    float our_float = -1.25f;
    std::int32_t our_int = 7;
    EXPECT_EQ(libc_float.result, scan_fields(float_memory.input, kTradeFormat, {&our_float, &our_float, &our_float}));
    EXPECT_EQ(libc_int.result, scan_fields(int_memory.input, kMarketFormat, {&our_int}));
    EXPECT_EQ(static_cast<std::size_t>(libc_float.position), consumed(float_memory));
    EXPECT_EQ(static_cast<std::size_t>(libc_int.position), consumed(int_memory));
    EXPECT_TRUE(same_float(-1.25f, our_float));
    EXPECT_EQ(7, our_int);
  }
}

}  // namespace
}  // namespace tradecalc
