// The trade arithmetic against worked figures: the published examples (the
// six printed decimals of each amount, and the exact doubles where they are
// known to the last bit) and small cases whose every step is exact by hand.
// Printed digits are checked through the C library's "%f", which rounds the
// exact binary value, so a wrong last bit that moves the sixth decimal shows.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "tests/float_check.h"
#include "trade/float_env.h"
#include "trade/trade.h"

namespace tradecalc {
namespace {

using test::hexfloat;
using test::same_double;
using test::same_float;
using test::six_decimals;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The float just above 1000 and the one just below it.
constexpr float kAbove1000 = 1000.00006103515625f;
constexpr float kBelow1000 = 999.99993896484375f;

struct PrintedCase {
  const char* name;
  Market market;
  TradeInput input;
  const char* buy_cost;
  const char* sell_proceeds;
  const char* profit;
};

// Names the case in test listings (the case name) instead of dumping its bytes.
void PrintTo(const PrintedCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.name)); }

// The worked examples of the calculator, as they are printed.
const PrintedCase kPrintedCases[] = {
    {"shanghai_1000", kShanghai, {7.04f, 7.25f, 1000.0f}, "7072.679961", "7216.375000", "143.695039"},
    {"shenzhen_1000", kShenzhen, {7.04f, 7.25f, 1000.0f}, "7071.679962", "7217.375000", "145.695038"},
    {"shanghai_999", kShanghai, {7.04f, 7.25f, 999.0f}, "7065.608283", "7209.157624", "143.549432"},
    {"shanghai_1001", kShanghai, {7.04f, 7.25f, 1001.0f}, "7079.752641", "7223.591375", "143.838668"},
    {"shanghai_above_1000", kShanghai, {7.04f, 7.25f, kAbove1000}, "7072.680393", "7216.375440", "143.695095"},
    // 1000.00001 is typed, 1000 is stored: the flat charge still applies.
    {"shanghai_1000_00001", kShanghai, {7.04f, 7.25f, 1000.00001f}, "7072.679961", "7216.375000", "143.695039"},
    {"shanghai_zero", kShanghai, {7.04f, 7.25f, 0.0f}, "1.000000", "-1.000000", "-2.000000"},
    {"shenzhen_zero", kShenzhen, {7.04f, 7.25f, 0.0f}, "0.000000", "0.000000", "0.000000"},
    // Every market number but 1 takes the Shenzhen pair.
    {"market_0_is_shenzhen", 0, {7.04f, 7.25f, 1000.0f}, "7071.679962", "7217.375000", "145.695038"},
    {"market_minus_1_is_shenzhen", -1, {7.04f, 7.25f, 1000.0f}, "7071.679962", "7217.375000", "145.695038"},
};

class PrintedFigures : public testing::TestWithParam<PrintedCase> {};

TEST_P(PrintedFigures, ComputeTradePrintsTheWorkedAmounts) {
  const PrintedCase& c = GetParam();
  const TradeResult result = compute_trade(c.market, c.input);
  EXPECT_EQ(six_decimals(result.buy_cost), c.buy_cost) << hexfloat(result.buy_cost);
  EXPECT_EQ(six_decimals(result.sell_proceeds), c.sell_proceeds) << hexfloat(result.sell_proceeds);
  EXPECT_EQ(six_decimals(result.profit), c.profit) << hexfloat(result.profit);
}

TEST_P(PrintedFigures, TheFourComputationsAgreeWithComputeTrade) {
  const PrintedCase& c = GetParam();
  const bool shanghai = c.market == kShanghai;
  const double buy = shanghai ? shanghai_buy_cost(c.input.buy_price, c.input.shares)
                              : shenzhen_buy_cost(c.input.buy_price, c.input.shares);
  const double sell = shanghai ? shanghai_sell_proceeds(c.input.sell_price, c.input.shares)
                               : shenzhen_sell_proceeds(c.input.sell_price, c.input.shares);
  EXPECT_EQ(six_decimals(buy), c.buy_cost) << hexfloat(buy);
  EXPECT_EQ(six_decimals(sell), c.sell_proceeds) << hexfloat(sell);
}

INSTANTIATE_TEST_SUITE_P(Examples, PrintedFigures, testing::ValuesIn(kPrintedCases),
                         [](const testing::TestParamInfo<PrintedCase>& param) { return std::string(param.param.name); });

// The Shanghai example carried step by step to the last bit.
TEST(WorkedSteps, ShanghaiExampleToTheLastBit) {
  // p = 7.03999996185302734375, so v = 7039.99996185302734375; the steps
  // r15 = 10.559999942779541, c30 = 21.119998931884765625 and their sum
  // 31.679998874664307 give 7071.679960727692 before the flat charge.
  EXPECT_TRUE(same_float(7.03999996185302734375f, 7.04f));
  EXPECT_TRUE(same_double(7072.679960727692, shanghai_buy_cost(7.04f, 1000.0f)));
  // Selling: v = 7250, r15 = 10.875, c30 = 21.75, rest = 7217.375.
  EXPECT_TRUE(same_double(7216.375, shanghai_sell_proceeds(7.25f, 1000.0f)));
  const TradeResult result = compute_trade(kShanghai, {7.04f, 7.25f, 1000.0f});
  EXPECT_TRUE(same_double(7072.679960727692, result.buy_cost));
  EXPECT_TRUE(same_double(7216.375, result.sell_proceeds));
  EXPECT_TRUE(same_double(7216.375 - 7072.679960727692, result.profit));
}

TEST(WorkedSteps, ProfitTakesTheSellProceedsInSinglePrecision) {
  // With 999 shares the proceeds 7209.15762449646 become 7209.15771484375 as
  // a float; the profit is formed from that, while the proceeds themselves
  // are handed over unrounded.
  const TradeResult result = compute_trade(kShanghai, {7.04f, 7.25f, 999.0f});
  EXPECT_TRUE(same_double(7209.15762449646, result.sell_proceeds));
  EXPECT_TRUE(same_double(7209.15771484375 - result.buy_cost, result.profit));
  // Printed, 143.549432: not the 143.549341 that the printed proceeds less
  // the printed cost would suggest.
  EXPECT_EQ(six_decimals(result.profit), "143.549432");
}

TEST(WorkedSteps, ShanghaiRoundsTheSecondRatePartShenzhenDoesNot) {
  // The same trade value: Shanghai's buy cost is Shenzhen's plus the flat
  // charge, but for the float rounding of r30, which moves the sixth decimal.
  const double shanghai = shanghai_buy_cost(7.04f, 1000.0f);
  const double shenzhen = shenzhen_buy_cost(7.04f, 1000.0f);
  EXPECT_EQ(six_decimals(shenzhen + 1.0), "7072.679962");
  EXPECT_EQ(six_decimals(shanghai), "7072.679961");
}

// Trades whose sixth printed decimal changes when a double operation keeps a
// 64-bit significand: what the x87 unit of 32-bit x86 does unless the
// program sets it to round to double at start. The expected bits are those
// of every target whose doubles round each operation on its own.
TEST(WorkedSteps, ExtendedPrecisionWouldMoveTheSixthDecimal) {
  struct Trap {
    TradeInput trade;
    TradeResult result;
  };
  const Trap traps[] = {
      {{415.26f, 343.59f, 4381.0f}, {0x1.be275208c8cb6p+20, 0x1.6dd79b02584f4p+20, -0x1.413ed823232d8p+18}},
      {{867.55f, 615.57f, 4374.0f}, {0x1.d14d000eecbfbp+21, 0x1.4731f4966e218p+21, -0x1.1436181dd97f6p+20}},
      {{466.73f, 980.3f, 3647.0f}, {0x1.a1703bc9c1285p+20, 0x1.b274b1b94f69dp+21, 0x1.c37928363ed7bp+20}},
  };
  for (const Trap& trap : traps) {
    SCOPED_TRACE(six_decimals(trap.trade.buy_price) + "," + six_decimals(trap.trade.sell_price) + "," +
                 six_decimals(trap.trade.shares));
    const TradeResult result = compute_trade(kShanghai, trap.trade);
    EXPECT_TRUE(same_double(trap.result.buy_cost, result.buy_cost));
    EXPECT_TRUE(same_double(trap.result.sell_proceeds, result.sell_proceeds));
    EXPECT_TRUE(same_double(trap.result.profit, result.profit));
  }
  // Printed, as the program prints them (the extended registers would give
  // 1498489.688073 and 3811744.007288).
  EXPECT_EQ(six_decimals(traps[0].result.sell_proceeds), "1498489.688072");
  EXPECT_EQ(six_decimals(traps[1].result.buy_cost), "3811744.007287");
}

// The rule a compiler breaks of its own accord: it may contract a product and
// a sum into one fused multiply-add, rounded once (GCC does by default in C++
// where the instruction exists, as on aarch64; Clang within an expression).
// Above the threshold the Shanghai buy cost adds r15 + c30 to the rounded
// product (p + kShareCharge) × n; fused, this trade prints ...258588.
TEST(WorkedSteps, AFusedMultiplyAddWouldMoveTheSixthDecimal) {
  const float price = 9114.64f;
  const float shares = 23247.0f;
  const double buy = shanghai_buy_cost(price, shares);
  EXPECT_TRUE(same_double(0x1.95f68968465b7p+27, buy)) << hexfloat(buy);
  EXPECT_EQ(six_decimals(buy), "212841547.258589");

  const double value = double{price} * double{shares};
  const double r15 = value * kChargeRate15;
  const double c30 = round_to_single(value * kChargeRate30);
  const double fused = std::fma(double{price} + double{kShareCharge}, double{shares}, r15 + c30);
  EXPECT_EQ(six_decimals(fused), "212841547.258588");
}

struct ExactCase {
  const char* name;
  float price;
  float shares;
  double shanghai_buy;
  double shanghai_sell;
  double shenzhen_buy;
  double shenzhen_sell;
};

// Names the case in test listings (the case name) instead of dumping its bytes.
void PrintTo(const ExactCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.name)); }

// Cases whose every step can be followed by hand with exact values.
const ExactCase kExactCases[] = {
    // v = 1000; 1000 times the doubles nearest 0.0015 and 0.003 round to 1.5
    // and 3 exactly; s(3) = 3.
    {"price_1_count_1000", 1.0f, 1000.0f, 1005.5, 994.5, 1004.5, 995.5},
    // A zero price leaves only the share charges. Above 1000 the charge per
    // share is the float nearest 0.001, 0x1.0624dep-10, whose product with
    // 2^24 is exact: 16777.216796875, where the double nearest 0.001 would
    // give 16777.216.
    {"price_0_count_2_pow_24", 0.0f, 16777216.0f, 16777.216796875, -16777.216796875, 0.0, 0.0},
    {"price_0_count_1001", 0.0f, 1001.0f, 1001.0 * 0x1.0624dep-10, -(1001.0 * 0x1.0624dep-10), 0.0, 0.0},
    {"price_0_count_1000", 0.0f, 1000.0f, 1.0, -1.0, 0.0, 0.0},
    // A negative count never exceeds the threshold: the flat charge.
    {"price_0_count_minus_5000", 0.0f, -5000.0f, 1.0, -1.0, -0.0, 0.0},
    // Zero count on a negative price: v = -0, and -0 - (-0 + -0) is +0.
    {"price_minus_1_count_0", -1.0f, 0.0f, 1.0, -1.0, -0.0, 0.0},
};

class ExactSteps : public testing::TestWithParam<ExactCase> {};

TEST_P(ExactSteps, AllFourComputationsToTheLastBitAndSignOfZero) {
  const ExactCase& c = GetParam();
  EXPECT_TRUE(same_double(c.shanghai_buy, shanghai_buy_cost(c.price, c.shares)));
  EXPECT_TRUE(same_double(c.shanghai_sell, shanghai_sell_proceeds(c.price, c.shares)));
  EXPECT_TRUE(same_double(c.shenzhen_buy, shenzhen_buy_cost(c.price, c.shares)));
  EXPECT_TRUE(same_double(c.shenzhen_sell, shenzhen_sell_proceeds(c.price, c.shares)));
}

INSTANTIATE_TEST_SUITE_P(ByHand, ExactSteps, testing::ValuesIn(kExactCases),
                         [](const testing::TestParamInfo<ExactCase>& param) { return std::string(param.param.name); });

TEST(Threshold, OnlyCountsStrictlyAbove1000PayPerShare) {
  // At a zero price the Shanghai buy cost is the charge alone: 1 for the flat
  // charge, n × 0x1.0624dep-10 per share.
  EXPECT_TRUE(same_double(1.0, shanghai_buy_cost(0.0f, kBelow1000)));
  EXPECT_TRUE(same_double(1.0, shanghai_buy_cost(0.0f, 1000.0f)));
  EXPECT_TRUE(same_double(double{kAbove1000} * 0x1.0624dep-10, shanghai_buy_cost(0.0f, kAbove1000)));
  EXPECT_TRUE(same_double(-1.0, shanghai_sell_proceeds(0.0f, 1000.0f)));
  EXPECT_TRUE(same_double(-(double{kAbove1000} * 0x1.0624dep-10), shanghai_sell_proceeds(0.0f, kAbove1000)));
}

TEST(OddCounts, NegativeCountsMirrorPositiveOnesInShenzhen) {
  // Round to nearest is symmetric, and every Shenzhen step is a product or a
  // sum of terms that all change sign with the count.
  for (const float price : {7.04f, 7.25f, 0.01f, 123.456f}) {
    for (const float shares : {1.0f, 999.0f, 1001.0f, 0.5f, 12345.678f}) {
      EXPECT_TRUE(same_double(-shenzhen_buy_cost(price, shares), shenzhen_buy_cost(price, -shares)));
      EXPECT_TRUE(same_double(-shenzhen_sell_proceeds(price, shares), shenzhen_sell_proceeds(price, -shares)));
    }
  }
}

TEST(OddCounts, AtOrBelowTheThresholdOnlyTheTradeValueMatters) {
  // In the flat branch everything is made from v = p × n. Trades with the
  // same exact v give the same amounts, whatever the count: a negative count
  // on a negative price, a fractional count, a count far above 1000 turned
  // negative (which takes the flat charge).
  EXPECT_TRUE(same_double(shanghai_buy_cost(7.04f, 1000.0f), shanghai_buy_cost(-7.04f, -1000.0f)));
  EXPECT_TRUE(same_double(shanghai_buy_cost(3.52f, 1000.0f), shanghai_buy_cost(7.04f, 500.0f)));
  EXPECT_TRUE(same_double(shanghai_buy_cost(7.04f, 1.0f), shanghai_buy_cost(14.08f, 0.5f)));
  EXPECT_TRUE(same_double(shanghai_sell_proceeds(7.25f, 1.0f), shanghai_sell_proceeds(14.5f, 0.5f)));
  EXPECT_TRUE(same_double(shanghai_buy_cost(14.08f, 1000.0f), shanghai_buy_cost(-7.04f, -2000.0f)));
  EXPECT_TRUE(same_double(shanghai_sell_proceeds(14.5f, 1000.0f), shanghai_sell_proceeds(-7.25f, -2000.0f)));
}

TEST(SpecialValues, NaNCountGivesNaNEverywhere) {
  // A NaN count is not above the threshold, but v is NaN whichever branch
  // is taken: all amounts are NaN and nothing traps.
  for (const Market market : {kShanghai, kShenzhen}) {
    const TradeResult result = compute_trade(market, {7.04f, 7.25f, kNaN});
    EXPECT_TRUE(std::isnan(result.buy_cost)) << market;
    EXPECT_TRUE(std::isnan(result.sell_proceeds)) << market;
    EXPECT_TRUE(std::isnan(result.profit)) << market;
  }
}

TEST(SpecialValues, InfinityMinusInfinityIsNaN) {
  // An infinite price: v and both rate parts are infinite; buying adds them
  // (+inf), selling subtracts them (inf - inf).
  for (const Market market : {kShanghai, kShenzhen}) {
    const TradeResult result = compute_trade(market, {kInf, kInf, 1000.0f});
    EXPECT_TRUE(same_double(HUGE_VAL, result.buy_cost)) << market;
    EXPECT_TRUE(std::isnan(result.sell_proceeds)) << market;
    EXPECT_TRUE(std::isnan(result.profit)) << market;
  }
  // An infinite count above the threshold: (p + k) × inf + (inf + inf).
  EXPECT_TRUE(same_double(HUGE_VAL, shanghai_buy_cost(7.04f, kInf)));
  EXPECT_TRUE(std::isnan(shanghai_sell_proceeds(7.25f, kInf)));
  // 0 × inf is NaN.
  EXPECT_TRUE(std::isnan(shenzhen_buy_cost(0.0f, kInf)));
  EXPECT_TRUE(same_double(-HUGE_VAL, shenzhen_buy_cost(-7.04f, kInf)));
}

TEST(SpecialValues, SinglePrecisionRoundingOverflowsToInfinity) {
  // FLT_MAX squared is a finite double (about 1.16e77), but its 0.3 % part
  // is far beyond the float range: s(r30) is +inf in Shanghai, and the
  // Shenzhen proceeds become +inf on their way into the profit.
  const TradeResult shanghai = compute_trade(kShanghai, {FLT_MAX, FLT_MAX, FLT_MAX});
  EXPECT_TRUE(same_double(HUGE_VAL, shanghai.buy_cost));
  EXPECT_TRUE(same_double(-HUGE_VAL, shanghai.sell_proceeds));
  EXPECT_TRUE(same_double(-HUGE_VAL, shanghai.profit));

  const TradeResult shenzhen = compute_trade(kShenzhen, {FLT_MAX, FLT_MAX, FLT_MAX});
  EXPECT_TRUE(std::isfinite(shenzhen.buy_cost)) << hexfloat(shenzhen.buy_cost);
  EXPECT_TRUE(std::isfinite(shenzhen.sell_proceeds)) << hexfloat(shenzhen.sell_proceeds);
  EXPECT_GT(shenzhen.sell_proceeds, 1e76);
  EXPECT_TRUE(same_double(HUGE_VAL, shenzhen.profit));
}

TEST(SpecialValues, RoundToSingleIsNearestTiesToEvenAndSaturatesToInfinity) {
  // The rounding every s(x) goes through.
  EXPECT_TRUE(same_float(1.0f, round_to_single(1.0 + 0x1p-24)));              // tie, to even
  EXPECT_TRUE(same_float(1.0f + 0x1p-22f, round_to_single(1.0 + 0x3p-24)));  // tie, to even (up)
  EXPECT_TRUE(same_float(1.0f + 0x1p-23f, round_to_single(1.0 + 0x1p-24 + 0x1p-52)));
  EXPECT_TRUE(same_float(-0.0f, round_to_single(-0.0)));
  EXPECT_TRUE(same_float(-0.0f, round_to_single(-0x1p-200)));
  EXPECT_TRUE(same_float(FLT_MAX, round_to_single(double{FLT_MAX} + 0x1p102)));  // below the halfway point
  EXPECT_TRUE(same_float(kInf, round_to_single(double{FLT_MAX} + 0x1p103)));     // the halfway point: to even
  EXPECT_TRUE(same_float(-kInf, round_to_single(-1e300)));
  EXPECT_TRUE(same_float(7209.15771484375f, round_to_single(7209.15762449646)));
}

}  // namespace
}  // namespace tradecalc
