// The big integer's operations at their carry and borrow edges: equal limbs
// and all-ones limbs, borrows and carries through several limbs, carries into
// a new limb and into the top limb of the type, zero. The expected values
// were computed with Python's integers (exact at any size) and are written
// in hex, one "_" between 32-bit limbs, so that a failure shows which limb
// went wrong. Every result is also checked for the type's invariant: limbs at
// and above `size` zero, the top counted limb non-zero.
#include "numbers/big_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

namespace tradecalc {
namespace {

constexpr int kHexPerLimb = 8;

// The value of `hex` (hex digits, "_" ignored), limb by limb from the low
// end: built without any of the operations under test.
BigInteger from_hex(std::string_view hex) {
  BigInteger a;
  int digit_index = 0;
  for (std::size_t i = hex.size(); i-- > 0;) {
    const char c = hex[i];
    if (c == '_') continue;
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    const int limb = digit_index / kHexPerLimb;
    if (digit < 0 || limb >= kBigIntegerLimbs) {
      ADD_FAILURE() << "bad test value " << hex;
      return a;
    }
    a.limbs[limb] |= static_cast<std::uint32_t>(digit) << (4 * (digit_index % kHexPerLimb));
    ++digit_index;
  }
  a.size = kBigIntegerLimbs;
  while (a.size > 0 && a.limbs[a.size - 1] == 0) --a.size;
  return a;
}

// `a` in the form the tables use: the top limb without leading zeros, then
// eight digits per limb ("0" for zero). A broken invariant shows instead as
// the size and every limb, so that it cannot pass as a right value.
std::string to_hex(const BigInteger& a) {
  bool sound = a.size >= 0 && a.size <= kBigIntegerLimbs && (a.size == 0 || a.limbs[a.size - 1] != 0);
  for (int i = a.size < 0 ? 0 : a.size; i < kBigIntegerLimbs; ++i) sound = sound && a.limbs[i] == 0;
  char limb[16];
  std::string text;
  if (!sound) {
    text = "<size " + std::to_string(a.size) + ", limbs";
    for (int i = kBigIntegerLimbs - 1; i >= 0; --i) {
      std::snprintf(limb, sizeof limb, " %08X", static_cast<unsigned>(a.limbs[i]));
      text += limb;
    }
    return text + ">";
  }
  if (a.size == 0) return "0";
  std::snprintf(limb, sizeof limb, "%X", static_cast<unsigned>(a.limbs[a.size - 1]));
  text = limb;
  for (int i = a.size - 2; i >= 0; --i) {
    std::snprintf(limb, sizeof limb, "_%08X", static_cast<unsigned>(a.limbs[i]));
    text += limb;
  }
  return text;
}

// `count` limbs of zeros or of ones in the tables' form, to go after a top
// limb.
std::string zero_limbs(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "_00000000";
  return s;
}
std::string ones_limbs(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "_FFFFFFFF";
  return s;
}

// 2^447 and 2^448 - 1: the top bit and the largest value of the type.
const std::string kTopBit = "80000000" + zero_limbs(kBigIntegerLimbs - 1);
const std::string kAllOnes = "FFFFFFFF" + ones_limbs(kBigIntegerLimbs - 1);

TEST(BigInteger, FromSixtyFourBits) {
  const struct {
    std::uint64_t value;
    const char* expected;
    int bits;
  } cases[] = {
      {0, "0", 0},  // size 0, not one zero limb
      {1, "1", 1},
      {0xFFFFFFFFu, "FFFFFFFF", 32},          // one limb, all ones
      {0x100000000u, "1_00000000", 33},        // the low limb zero, the high one counts
      {0x7FFFFFFFFFFFFFFFu, "7FFFFFFF_FFFFFFFF", 63},
      {0xFFFFFFFFFFFFFFFFu, "FFFFFFFF_FFFFFFFF", 64},
  };
  for (const auto& c : cases) {
    const BigInteger a = big_integer_from(c.value);
    EXPECT_EQ(to_hex(a), c.expected) << c.value;
    EXPECT_EQ(bit_length(a), c.bits) << c.value;
    EXPECT_EQ(is_zero(a), c.value == 0) << c.value;
  }
  EXPECT_EQ(bit_length(from_hex(kTopBit)), 448);  // the top limb of the type counts in full
}

TEST(BigInteger, SubtractBorrows) {
  const struct {
    const char* what;
    std::string a, b, difference;
  } cases[] = {
      // A limb equal to the subtrahend's limb borrows again when a borrow
      // comes in, and only then.
      {"borrow through an equal limb", "1_00000007_00000000", "7_00000001", "FFFFFFFF_FFFFFFFF"},
      {"borrow through equal all-ones limbs", "1_FFFFFFFF_FFFFFFFF_00000000", "FFFFFFFF_FFFFFFFF_00000001",
       "FFFFFFFF_FFFFFFFF_FFFFFFFF"},
      {"an equal limb without a borrow in does not borrow", "2_00000007_00000005", "1_00000007_00000003",
       "1_00000000_00000002"},
      {"borrow, then an equal limb, then a larger limb", "9_00000004_00000000", "2_00000004_00000001",
       "6_FFFFFFFF_FFFFFFFF"},
      // Borrows through zero limbs past the subtrahend's end; the size drops.
      {"borrow through several zero limbs, size drops", "1_00000000_00000000_00000000_00000000", "1",
       "FFFFFFFF_FFFFFFFF_FFFFFFFF_FFFFFFFF"},
      {"shorter subtrahend borrows up to the top", "1_00000000_00000000_00000000", "FFFFFFFF",
       "FFFFFFFF_FFFFFFFF_00000001"},
      {"borrow from the top limb of the type", kTopBit, "1", "7FFFFFFF" + ones_limbs(13)},
      // The size drops over every cancelled top limb, to zero if need be.
      {"top limbs cancel, size drops by two", "5_00000000_00000003", "5_00000000_00000001", "2"},
      {"equal values give zero", "12345678_9ABCDEF0_FEDCBA98", "12345678_9ABCDEF0_FEDCBA98", "0"},
      {"zero subtrahend", "FFFFFFFF_00000000_FFFFFFFF", "0", "FFFFFFFF_00000000_FFFFFFFF"},
      {"zero from zero", "0", "0", "0"},
      {"largest values of the type", kAllOnes, "FFFFFFFF" + ones_limbs(12) + "_FFFFFFFE", "1"},
  };
  for (const auto& c : cases) {
    BigInteger a = from_hex(c.a);
    subtract(a, from_hex(c.b));
    EXPECT_EQ(to_hex(a), c.difference) << c.what;
  }
}

TEST(BigInteger, CompareFromTheTopLimb) {
  const struct {
    const char* what;
    std::string a, b;
    int expected;
  } cases[] = {
      {"more limbs is larger whatever the limbs", "1_00000000", "FFFFFFFF", 1},
      // Lower limbs that disagree with the top ones must not decide.
      {"the top limb decides first", "2_00000001", "1_FFFFFFFF", 1},
      {"equal top limbs, the next decides", "5_00000001_FFFFFFFF", "5_00000002_00000000", -1},
      {"only the lowest limb differs", "7_00000000_00000001", "7_00000000_00000002", -1},
      {"equal", "12345678_9ABCDEF0_FEDCBA98", "12345678_9ABCDEF0_FEDCBA98", 0},
      {"zero and zero", "0", "0", 0},
      {"zero below one", "0", "1", -1},
      {"the top limb of the type", kTopBit, "7FFFFFFF" + ones_limbs(13), 1},
      {"the lowest limb under a full top", kAllOnes, kAllOnes, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare(from_hex(c.a), from_hex(c.b)), c.expected) << c.what;
    EXPECT_EQ(compare(from_hex(c.b), from_hex(c.a)), -c.expected) << c.what << ", swapped";
  }
}

TEST(BigInteger, MultiplyAddCarries) {
  const struct {
    const char* what;
    std::string a;
    std::uint32_t factor, addend;
    std::string expected;
  } cases[] = {
      {"zero plus an addend grows to one limb", "0", 7, 5, "5"},
      {"zero plus zero stays zero", "0", 7, 0, "0"},
      // (2^32 - 1)^2 + 2^32 - 1 = 2^64 - 2^32: the largest carry out of a limb.
      {"largest carry from one limb into a new one", "FFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFF, "FFFFFFFF_00000000"},
      {"no new limb when the carry is zero", "7FFFFFFF", 2, 1, "FFFFFFFF"},
      {"addend carries through all-ones limbs into a new one", "FFFFFFFF_FFFFFFFF_FFFFFFFF", 1, 1,
       "1_00000000_00000000_00000000"},
      {"carry into the top limb of the type", "FFFFFFFF" + ones_limbs(12), 2, 1, "1_FFFFFFFF" + ones_limbs(12)},
      {"product fills the top limb of the type", "FFFFFFFF" + ones_limbs(12), 0xFFFFFFFF, 0xFFFFFFFF,
       "FFFFFFFF" + zero_limbs(13)},
      {"nine digits at a time", "1B69B4B_ACD05F15", 1000000000, 987654321, "661EFD_F2E3B19F_AF86FAB1"},
      {"largest factor over mixed limbs", "80000000_FFFFFFFF_00000001_7FFFFFFF", 0xFFFFFFFF, 0x80000000,
       "80000000_7FFFFFFE_00000002_7FFFFFFE_00000001"},
  };
  for (const auto& c : cases) {
    BigInteger a = from_hex(c.a);
    multiply_add(a, c.factor, c.addend);
    EXPECT_EQ(to_hex(a), c.expected) << c.what;
  }
}

TEST(BigInteger, DivideSmallRemainders) {
  const struct {
    const char* what;
    std::string a;
    std::uint32_t divisor;
    std::string quotient;
    std::uint32_t remainder;
  } cases[] = {
      {"zero", "0", 7, "0", 0},
      {"one limb below the divisor", "5", 7, "0", 5},
      {"top limb below the divisor, size drops", "3_00000005", 7, "6DB6DB6E", 3},
      {"a power of two halves across limbs", "1_00000000", 2, "80000000", 0},
      {"divisor one", "FFFFFFFF_00000000_00000001", 1, "FFFFFFFF_00000000_00000001", 0},
      // The remainder carried between limbs is as large as it gets.
      {"largest divisor into all-ones limbs", "FFFFFFFF_FFFFFFFF_FFFFFFFF_FFFFFFFF", 0xFFFFFFFF,
       "1_00000001_00000001_00000001", 0},
      {"largest divisor, largest remainder", "FFFFFFFF_FFFFFFFF_FFFFFFFF_FFFFFFFE", 0xFFFFFFFF,
       "1_00000001_00000001_00000000", 0xFFFFFFFE},
      {"5^13, the largest power of five in a limb", "1D6329F1_C35CA4BF_ABB9F564", 1220703125,
       "6765C793_FA10079D", 3},
      {"billion chunks of the largest value of the type", kAllOnes, 1000000000,
       "4_4B82FA09_B5A52CB9_8B405447_C4A98187_EEBB22F0_08D5D64F_9C394AE9_21301535_6022EF32_164179B6_"
       "BF082CE3_FD84BF5B_B9D3E589",
       628614655},
  };
  for (const auto& c : cases) {
    BigInteger a = from_hex(c.a);
    EXPECT_EQ(divide_small(a, c.divisor), c.remainder) << c.what;
    EXPECT_EQ(to_hex(a), c.quotient) << c.what;
  }
}

TEST(BigInteger, ShiftLeftAndHalve) {
  const struct {
    const char* what;
    std::string a;
    int bits;
    std::string expected;
  } shifts[] = {
      {"zero stays zero", "0", 100, "0"},
      {"by nothing", "12345678_9ABCDEF0", 0, "12345678_9ABCDEF0"},
      {"within the limb", "1", 31, "80000000"},
      {"a whole limb", "1", 32, "1_00000000"},
      {"the top bit into a new limb", "FFFFFFFF", 1, "1_FFFFFFFE"},
      {"bits cross two limbs into a new one", "80000000_00000001", 33, "1_00000000_00000002_00000000"},
      {"several limbs by a part of a limb", "FFFFFFFF_00000000_FFFFFFFF", 100,
       "F_FFFFFFF0_0000000F_FFFFFFF0_00000000_00000000_00000000"},
      // Up to the top limb of the type, where the spare limb the shift makes
      // room for does not exist and is cut.
      {"to the top bit of the type", "1", 447, kTopBit},
      {"a full limb to the top limb of the type", "FFFFFFFF", 416, "FFFFFFFF" + zero_limbs(13)},
      {"whole limbs to the top limb of the type", "1", 416, "1" + zero_limbs(13)},
      {"largest shift of a two-limb value", "80000000_00000001", 384, "80000000_00000001" + zero_limbs(12)},
  };
  for (const auto& c : shifts) {
    BigInteger a = from_hex(c.a);
    shift_left(a, c.bits);
    EXPECT_EQ(to_hex(a), c.expected) << c.what;
  }

  const struct {
    const char* what;
    std::string a, half;
  } halves[] = {
      {"zero", "0", "0"},
      {"one to zero, size drops", "1", "0"},
      {"a bit crosses into the limb below, size drops", "1_00000000", "80000000"},
      {"size stays when the top limb keeps a bit", "2_80000000", "1_40000000"},
      {"odd, the low bit goes", "3_00000001", "1_80000000"},
      {"the top bit of the type", kTopBit, "40000000" + zero_limbs(13)},
      {"the largest value of the type", kAllOnes, "7FFFFFFF" + ones_limbs(13)},
  };
  for (const auto& c : halves) {
    BigInteger a = from_hex(c.a);
    halve(a);
    EXPECT_EQ(to_hex(a), c.half) << c.what;
  }
}

TEST(BigInteger, BitsFromAndBelow) {
  const std::string value = "1234567_89ABCDEF_FEDCBA98_76543210_0F1E2D3C";
  const struct {
    const char* what;
    std::string a;
    int low;
    std::uint64_t expected;
  } windows[] = {
      {"from bit 0", value, 0, 0x765432100F1E2D3Cu},
      {"across three limbs", value, 28, 0xEDCBA98765432100u},
      {"from a limb boundary", value, 64, 0x89ABCDEFFEDCBA98u},
      {"past the top: zeros above", value, 120, 0x0000000123456789u},
      {"beyond the size", value, 200, 0},
      {"the top 64 bits of the type", "FFFFFFFF_FFFFFFBF" + ones_limbs(12), 384, 0xFFFFFFFFFFFFFFBFu},
      {"the top bits of the type", "81000000" + zero_limbs(13), 420, 0x0000000008100000u},
  };
  for (const auto& c : windows) EXPECT_EQ(bits_from(from_hex(c.a), c.low), c.expected) << c.what;

  const struct {
    const char* what;
    std::string a;
    int count;
    bool expected;
  } below[] = {
      {"zero has no bits", "0", 448, false},
      {"no bits below bit 0", "1", 0, false},
      {"the lowest bit", "1", 1, true},
      // Each set bit at its own position: the count just reaching it and one more.
      {"just below a limb's top bit", "80000000", 31, false},
      {"a limb's top bit", "80000000", 32, true},
      {"a whole lower limb of zeros", "1_00000000", 32, false},
      {"the next limb's lowest bit", "1_00000000", 33, true},
      {"inside a limb, below the bit", "10_00000000", 36, false},
      {"inside a limb, at the bit", "10_00000000", 37, true},
      {"below the top bit of the type", kTopBit, 447, false},
      {"the top bit of the type", kTopBit, 448, true},
      {"beyond the size", "5", 400, true},
  };
  for (const auto& c : below) EXPECT_EQ(any_bit_below(from_hex(c.a), c.count), c.expected) << c.what;
}

// The restoring division the conversion uses to find a float's 24 to 26
// bits: its compare-and-subtract steps meet equal limbs and exact fits.
TEST(BigInteger, DivideShort) {
  const struct {
    const char* what;
    std::string remainder, divisor;
    int quotient_bits;
    std::uint32_t quotient;
    std::string left;
  } cases[] = {
      {"a 26-bit quotient with a remainder",
       "1FD5863C_3EB0469E_C21A937A_76F3432F_FD73D97E_447606B6_83ECF6F6_E4A7AE22_5BFAFF1E_AAF8B0A1",
       "F_E9437A53_DD283D7C_4ECA0385_A7B57DCF_39FDBD63_BA144F23_485D4525_76215267_8E1DB533", 26, 0x2003039,
       "E61C846"},
      // At the last step remainder and divisor are equal: it subtracts.
      {"remainder equal to the divisor", "FFFFFFFF_00000000_FFFFFFFF", "FFFFFFFF_00000000_FFFFFFFF", 26, 1, "0"},
      {"remainder below the divisor", "FFFFFFFF_00000000_FFFFFFFE", "FFFFFFFF_00000000_FFFFFFFF", 26, 0,
       "FFFFFFFF_00000000_FFFFFFFE"},
      // 5^100 × (2^26 - 1), and that plus 5^100 - 1: every quotient bit set.
      {"the largest quotient, no remainder",
       "4_926B4840_960CE176_92128081_0AB095D2_D0EADB62_96489AE8_F77EE773_397D170F",
       "124_9AD2594C_37CEB0B2_784C4CE0_BF38ACE4_08E211A7_CAAB2430_8A82E8F1", 26, 0x3FFFFFF, "0"},
      {"the largest quotient, the largest remainder",
       "4_926B4965_30DF3AC2_C9E13133_82FCE2B3_90238846_9F2AAC90_C22A0BA3_C3FFFFFF",
       "124_9AD2594C_37CEB0B2_784C4CE0_BF38ACE4_08E211A7_CAAB2430_8A82E8F1", 26, 0x3FFFFFF,
       "124_9AD2594C_37CEB0B2_784C4CE0_BF38ACE4_08E211A7_CAAB2430_8A82E8F0"},
      {"a 32-bit quotient over equal top limbs", "1_00000000_00000000_FFFFFFFF", "1_00000000_00000001", 32,
       0xFFFFFFFF, "1_00000000_00000000"},
      {"a one-bit quotient near the top of the type", "1000000" + zero_limbs(12) + "_00000005",
       "800000" + zero_limbs(12) + "_00000003", 1, 1, "800000" + zero_limbs(12) + "_00000002"},
  };
  for (const auto& c : cases) {
    BigInteger remainder = from_hex(c.remainder);
    EXPECT_EQ(divide_short(remainder, from_hex(c.divisor), c.quotient_bits), c.quotient) << c.what;
    EXPECT_EQ(to_hex(remainder), c.left) << c.what;
  }
}

// Powers of five go in steps of 5^13 and then one smaller power; dividing
// in the same steps must truncate only once: a dividend of a × 5^e plus the
// largest remainder, 5^e - 1, gives back a.
TEST(BigInteger, PowersOfFive) {
  const struct {
    const char* what;
    std::string a;
    int exponent;
    std::string product, largest_dividend;
  } cases[] = {
      {"exponent 0", "1234", 0, "1234", "1234"},
      {"exponent 1", "FFFFFFFF", 1, "4_FFFFFFFB", "4_FFFFFFFF"},
      {"5^12, the largest small power", "FFFFFFFF_FFFFFFFF", 12, "E8D4A50_FFFFFFFF_F172B5AF",
       "E8D4A50_FFFFFFFF_FFFFFFFF"},
      {"5^13, one full step", "FFFFFFFF_FFFFFFFF", 13, "48C27394_FFFFFFFF_B73D8C6B", "48C27394_FFFFFFFF_FFFFFFFF"},
      {"a full step and 5^1", "1_00000000_00000000_00000003", 14, "1_6BCC41E9_00000000_00000004_4364C5BB",
       "1_6BCC41E9_00000000_00000005_AF3107A3"},
      {"two full steps", "14ADF4B7_320334BA", 26, "1ABA471_4957D300_E5933DD7_BD34E26A",
       "1ABA471_4957D300_FA41328E_EF381722"},
      {"two full steps and 5^1", "6765C793_FA10079C", 27, "29C30F10_29939B13_FEFE5C99_9DC9EEAC",
       "29C30F10_29939B14_6664242D_97D9F648"},
      {"the deepest exponent of the conversion", "FFFFFFFF", 173,
       "33C0A_CB050C14_F1B20BC5_E2D7242A_335B5956_DD301DBE_8D138C64_7685F861_D4E984E6_C44CE716_31F9B4E4_"
       "33B0C597_473514B1_063390EB",
       "33C0A_CB08481F_BCBA53E5_9F91780F_D2ECD166_B01CEF25_3D307B89_B3B673EB_889FF8D2_4CECDFE8_7EE694CC_"
       "B2975A63_F9CC6F14_FFFFFFFF"},
  };
  for (const auto& c : cases) {
    BigInteger a = from_hex(c.a);
    multiply_by_power_of_five(a, c.exponent);
    EXPECT_EQ(to_hex(a), c.product) << c.what;
    a = from_hex(c.largest_dividend);
    divide_by_power_of_five(a, c.exponent);
    EXPECT_EQ(to_hex(a), c.a) << c.what;
  }
}

// Limbs at which carries and borrows start, stop or run through.
constexpr std::uint32_t kEdgeLimbs[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};

// Identities between the operations on values made of edge limbs (0, 1,
// 2^31 - 1, 2^31, 2^32 - 1), which meet equal limbs, all-ones runs and
// zero runs far more often than uniform limbs would: for a and c < f,
//   (a × f + c) - a = a × (f - 1) + c,   (a × f + c) / f = a remainder c,
//   (a × 2^s) halved s times = a.
TEST(BigInteger, IdentitiesOnEdgeLimbs) {
  std::mt19937_64 random(448);
  const auto limb = [&random]() -> std::uint32_t {
    const std::uint64_t r = random() % 8;
    return r < 5 ? kEdgeLimbs[r] : static_cast<std::uint32_t>(random());
  };
  int failures = 0;
  for (int n = 0; n < 20000 && failures < 10; ++n) {
    BigInteger a;
    // Room for a factor and a shift of up to 64 bits.
    a.size = 1 + static_cast<int>(random() % (kBigIntegerLimbs - 3));
    for (int i = 0; i < a.size; ++i) a.limbs[i] = limb();
    while (a.size > 0 && a.limbs[a.size - 1] == 0) --a.size;
    const std::uint32_t factor = limb() | 2;  // at least 2
    const std::uint32_t addend = limb() % factor;

    BigInteger sum = a;
    multiply_add(sum, factor, addend);
    BigInteger expected_difference = a;
    multiply_add(expected_difference, factor - 1, addend);
    BigInteger difference = sum;
    subtract(difference, a);
    BigInteger quotient = sum;
    const std::uint32_t remainder = divide_small(quotient, factor);
    BigInteger shifted = a;
    const int bits = static_cast<int>(random() % 65);
    shift_left(shifted, bits);
    for (int i = 0; i < bits; ++i) halve(shifted);

    const bool sum_ordered = compare(sum, a) == (is_zero(a) && addend == 0 ? 0 : 1);
    if (to_hex(difference) != to_hex(expected_difference) || to_hex(quotient) != to_hex(a) ||
        remainder != addend || to_hex(shifted) != to_hex(a) || !sum_ordered) {
      ++failures;
      ADD_FAILURE() << "a = " << to_hex(a) << ", factor " << factor << ", addend " << addend << ", shift "
                    << bits << "\n  a × factor + addend - a: " << to_hex(difference) << ", expected "
                    << to_hex(expected_difference) << "\n  (a × factor + addend) / factor: "
                    << to_hex(quotient) << " remainder " << remainder << "\n  shifted and halved back: "
                    << to_hex(shifted) << "\n  compare(a × factor + addend, a) right: " << sum_ordered;
    }
  }
}

}  // namespace
}  // namespace tradecalc
