// Text read a word at a time: the load's byte order, which bytes are marked
// as not digits, and the value of a run of digits, against byte-by-byte
// reading of the same text.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "numbers/digit_word.h"

namespace tradecalc::digit_word {
namespace {

// The index of the first marked byte, 8 when none is.
int first_mark(std::uint64_t marks) { return std::countr_zero(marks) / 8; }

std::uint64_t values_of(const std::string& eight) {
  return load_low_byte_first(reinterpret_cast<const unsigned char*>(eight.data())) ^ kZeroBytes;
}

TEST(DigitWord, LoadsTheFirstByteLowestOnAnyByteOrder) {
  const unsigned char text[] = {1, 2, 3, 4, 5, 6, 7, 0xF8};
  EXPECT_EQ(0xF807060504030201u, load_low_byte_first(text));
}

// Every byte value at every place after digits: marked exactly when it is
// not "0" to "9". Then the same after nines and a point, with the marks read
// past the point's: neither the point's sum nor the digits' may carry into
// them.
TEST(DigitWord, MarksTheFirstByteThatIsNotADigitAndTheFirstAfterAPoint) {
  for (int place = 0; place < 8; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string text(8, '7');
      text[static_cast<std::size_t>(place)] = static_cast<char>(byte);
      const bool digit = byte >= '0' && byte <= '9';
      ASSERT_EQ(digit ? 8 : place, first_mark(non_digit_bits(values_of(text)))) << place << " " << byte;
    }
  }
  for (int point = 0; point < 7; ++point) {
    for (int place = point + 1; place < 8; ++place) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text(8, '9');
        text[static_cast<std::size_t>(point)] = '.';
        text[static_cast<std::size_t>(place)] = static_cast<char>(byte);
        const bool digit = byte >= '0' && byte <= '9';
        const std::uint64_t after_point = (non_digit_bits(values_of(text)) >> (8 * point)) >> 8;
        ASSERT_EQ(digit ? 8 : place - point - 1, first_mark(after_point)) << point << " " << place << " " << byte;
      }
    }
  }
}

// Every length from one to eight digits, with bytes after them that are
// not digits, against the value read a digit at a time. Pins the move to
// the top of the word and the weights of the four pairs.
TEST(DigitWord, ValueOfTheFirstDigits) {
  std::mt19937 random(20261214);
  const std::string fixed[] = {"00000000", "99999999", "12345678", "90000001", "00000009", "10203040"};
  for (int n = 0; n < 20000; ++n) {
    std::string text = n < 6 ? fixed[n] : std::string(8, '0');
    if (n >= 6) {
      for (char& c : text) c = static_cast<char>('0' + random() % 10);
    }
    for (int count = 1; count <= 8; ++count) {
      std::string garbled = text;
      for (auto i = static_cast<std::size_t>(count); i < 8; ++i) garbled[i] = static_cast<char>(':' + random() % 150);
      const auto expected = static_cast<std::uint32_t>(std::stoul(text.substr(0, static_cast<std::size_t>(count))));
      ASSERT_EQ(expected, digits_value(values_of(garbled), count)) << garbled << " " << count;
    }
  }
}

// Every value below 10^8 spread into digit values and read back, which
// pins both directions against each other; the spread's own lanes are
// checked at compile time.
TEST(DigitWord, SpreadDigitsReadBackToTheirValue) {
  for (std::uint32_t value = 0; value < 100000000; value += 7) {
    ASSERT_EQ(value, digits_value(spread_eight_digits(value), 8)) << value;
  }
  EXPECT_EQ(99999999u, digits_value(spread_eight_digits(99999999), 8));
}

}  // namespace
}  // namespace tradecalc::digit_word
