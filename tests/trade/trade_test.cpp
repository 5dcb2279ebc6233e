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

    // Trade lines that tell the grouping of each sum, each rounding to float
    // and each constant from another form of the same arithmetic, found by
    // tests/trade/grouping_search.cpp. Names: v = p × n, r15 = v × 0.0015,
    // r30 = v × 0.003, k = 0.001f, s(x) = x rounded to float. Each comment
    // says which rule the row pins, in the amount it names (a row also shows
    // the other amounts).
    //
    // No trade line can tell these forms apart from the written ones, and no
    // row is kept for them: r15 computed as p × (n × 0.0015), n × (p × 0.0015),
    // v × 15 / 10000 or v × 1.5 / 1000 wherever r15 is added to v (not to
    // (p + k) × n); Shenzhen's r30 as p × (n × 0.003) or n × (p × 0.003); r30
    // as v × 3 / 1000; r15 + r30 as v × 0.0045; and s(r30) + v taken first,
    // (r15 + (s(r30) + v)) + 1 or ((v - s(r30)) - r15) - charge. s(r30) ± v is
    // exact (the float s(r30) has no bit below v's 48-bit span), and every
    // form moves only the small part r15 (+ r30) by an ulp or two of its own.
    // That part is within those ulps of 3v / 2000; with v's last bit as unit
    // 3v / 2000 is a multiple of 1/2000, and that keeps it at least 1/125 of
    // a half unit from every halfway point of the sum's last bit, about as far
    // as those ulps reach. Argued so and searched, not proven: no input of the
    // search (1.7 million per form, 300000 of them at that closest distance)
    // changed even a bit of the sum. Swapping the operands of one
    // operation, and 1.0f against 1.0, cannot change a bit.

    // Shenzhen rounds no step to float and takes the double rates (not s(r15), s(r30),
    // s(v), s(r15 + r30), s(amount), 0.0015f or 0.003f); the profit rounds the proceeds alone:
    // not sell - buy, s(sell) - s(buy), s(s(sell) - buy) or s(sell - buy).
    {"shenzhen_rounds_nothing", kShenzhen, {11.56f, 18.25f, 17593.0f},
     "204290.275276", "319627.424875", "115337.162224"},
    // (r15 + r30) + v, not v × 1.0045; selling, v is not rounded to float.
    {"shenzhen_buy_not_one_product", kShenzhen, {95.49f, 23.05f, 55323.0f},
     "5306565.721001", "1269456.729807", "-4037108.971001"},
    // (r15 + r30) + v: the rate parts are summed first, not r15 + (r30 + v) or (r15 + v) + r30.
    {"shenzhen_buy_rate_parts_first", kShenzhen, {80.61f, 44.33f, 59161.0f},
     "4790428.603216", "2610805.505755", "-2179623.103216"},
    // v - (r15 + r30), not (v - r15) - r30 or (v - r30) - r15.
    {"shenzhen_sell_rate_parts_first", kShenzhen, {22.42f, 76.15f, 91519.0f},
     "2061089.338924", "6937810.715694", "4876721.161076"},
    // v - (r15 + r30), not v × 0.9955.
    {"shenzhen_sell_not_one_product", kShenzhen, {61.21f, 85.24f, 62831.0f},
     "3863191.937013", "5331613.591402", "1468421.562987"},
    // r30 is rounded to float (buying); v, the partial sums and the amounts are not.
    {"shanghai_flat_rounds_only_r30", kShanghai, {47.09f, 70.01f, 55.0f},
     "2602.604784", "3832.222642", "1229.617873"},
    // Buying: r15 is not rounded to float, alone or with s(r30).
    {"shanghai_flat_buy_r15_unrounded", kShanghai, {94.55f, 8.11f, 511.0f},
     "48533.469297", "4124.560880", "-44408.908262"},
    // r15 takes the double 0.0015, not 0.0015f; selling, r30 is rounded and r15 is not.
    {"shanghai_flat_r15_double_rate", kShanghai, {64.90f, 58.62f, 931.0f},
     "60694.799974", "54328.630515", "-6366.171068"},
    // Buying: s(v × 0.003), not s(v × 0.003f).
    {"shanghai_flat_buy_r30_double_rate", kShanghai, {72.97f, 61.69f, 259.0f},
     "18985.276851", "15904.809951", "-3080.467280"},
    // Buying: s(v × 0.003), not s(n × (p × 0.003)).
    {"shanghai_flat_buy_r30_of_value_not_n_p", kShanghai, {31.39f, 14.56f, 930.0f},
     "29325.066576", "13478.866787", "-15846.199389"},
    // Buying: s(v × 0.003), not s(p × (n × 0.003)).
    {"shanghai_flat_buy_r30_of_value_not_p_n", kShanghai, {4.74f, 31.03f, 511.0f},
     "2434.039512", "15783.976863", "13349.937050"},
    // ((r15 + s(r30)) + v) + 1, not (r15 + v) + ... in any order.
    {"shanghai_flat_buy_r15_not_first_to_value", kShanghai, {10922084858.46f, 3073452163832.41f, 802.0f},
     "8798929452948.455078", "2453816637424925.500000", "2445017623789675.500000"},
    // The flat charge is added after v, not ((r15 + s(r30)) + 1) + v or (r15 + 1) + ...
    {"shanghai_flat_buy_flat_after_value", kShanghai, {9775758107361.14f, 13820.48f, 927.0f},
     "9102906919909588.000000", "12753932.258627", "-9102906907155656.000000"},
    // The flat charge is added last: not (r15 + s(r30)) + (v + 1), r15 + ((s(r30) + v) + 1)
    // or r15 + (s(r30) + (v + 1)).
    {"shanghai_flat_buy_flat_added_last", kShanghai, {9288946627050.66f, 275455217.04f, 982.0f},
     "9162793624262412.000000", "269279801130.264008", "-9162524344456972.000000"},
    // Above 1000: r30 rounded (buying and selling), nothing else: not s(p + k), s((p + k) × n),
    // s(v), s(r15), the partial sums or the amounts; k is 0.001f, not 0.001 (buying and selling);
    // r15 takes 0.0015, not 0.0015f.
    {"shanghai_per_share_rounds_only_r30", kShanghai, {69.85f, 54.07f, 89506.0f},
     "6280217.442796", "4817721.734037", "-1462495.942796"},
    // Buying: s(v × 0.003), not s(v × 0.003f); selling, n × k is not rounded to float.
    {"shanghai_per_share_r30_double_rate", kShanghai, {7.74f, 64.00f, 51937.0f},
     "403853.270718", "3308958.206701", "2905104.979282"},
    // (p + k) × n + (r15 + s(r30)), not v + ((n × k) + ...) with the charge per share split off.
    {"shanghai_per_share_buy_not_distributed", kShanghai, {65.54f, 58.98f, 80382.0f},
     "5292023.799110", "4719515.754700", "-572507.799110"},
    // (p + k) × n + ..., not (v + r15) + ... or (v + (r15 + s(r30))) + n × k.
    {"shanghai_per_share_buy_not_value_plus_r15", kShanghai, {94.40f, 36.30f, 81596.0f},
     "7737406.102577", "2948524.434949", "-4788881.602577"},
    // (p + k) × n + (r15 + s(r30)), not (v + (n × k + s(r30))) + r15.
    {"shanghai_per_share_buy_not_v_nk_r30_then_r15", kShanghai, {344.80f, 2990.16f, 9944230.0f},
     "3444209793.414861", "29601021189.710743", "26156812158.585140"},
    // (p + k) × n + (r15 + s(r30)), not ((p + k) × n + r15) + s(r30) or ... + s(r30)) + r15.
    {"shanghai_per_share_buy_rate_parts_first", kShanghai, {5850.55f, 6282.09f, 2605869.0f},
     "15314374924.413822", "16296634210.405281", "982259443.586178"},
    // Buying: v × 0.0015, not p × (n × 0.0015).
    {"shanghai_per_share_buy_r15_of_value_not_p_n", kShanghai, {2228.40f, 1151.48f, 6156188.0f},
     "13780187915.305071", "7056821808.956657", "-6723366155.305071"},
    // Buying: v × 0.0015, not n × (p × 0.0015); selling: the share charge is not added to
    // the rate parts, v - (r15 + (s(r30) + n × k)), nor r30 taken with 0.003f.
    {"shanghai_per_share_r15_of_value_charges_apart", kShanghai, {6088.28f, 5864.94f, 9917042.0f},
     "60649436027.693695", "57901112965.771240", "-2748322683.693695"},
    // (p + k) × n + ..., not (v + n × k) + (r15 + s(r30)): p × n + k × n is another sum.
    {"shanghai_per_share_buy_not_v_plus_nk", kShanghai, {172178450.67f, 3394227649.08f, 4750992.0f},
     "821699511957529.500000", "16053381938098910.000000", "15231682428422118.000000"},
    // Selling: s(v × 0.003), not s(v × 0.003f).
    {"shanghai_flat_sell_r30_double_rate", kShanghai, {51.59f, 82.23f, 581.0f},
     "30109.672145", "47559.641613", "17449.968480"},
    // Selling: s(v × 0.003), not s(n × (p × 0.003)).
    {"shanghai_flat_sell_r30_of_value_not_n_p", kShanghai, {19.91f, 81.29f, 500.0f},
     "10000.797423", "40461.097960", "30460.300233"},
    // Selling: s(v × 0.003), not s(p × (n × 0.003)).
    {"shanghai_flat_sell_r30_of_value_not_p_n", kShanghai, {0.09f, 21.77f, 916.0f},
     "83.810983", "19850.584479", "19766.773001"},
    // v - (r15 + s(r30)), not (v - r15) - s(r30).
    {"shanghai_flat_sell_rate_parts_first", kShanghai, {1755005.78f, 2945184625361.80f, 384.0f},
     "676954858.937000", "1125861643494882.375000", "1125860977835285.125000"},
    // The flat charge is subtracted last: not v - ((r15 + s(r30)) + 1) or (v - 1) - ...
    {"shanghai_flat_sell_flat_subtracted_last", kShanghai, {205918529759.20f, 9732963119801.59f, 939.0f},
     "194227613766370.281250", "9098125783906908.000000", "8903898246114590.000000"},
    // The share charge is subtracted last: not (v - n × k) - ..., nor (p - k) × n - ...
    {"shanghai_per_share_sell_charge_last", kShanghai, {89.31f, 71.05f, 91444.0f},
     "8203705.745721", "6467768.101280", "-1735937.745721"},
    // Selling: s(v × 0.003), not s(p × (n × 0.003)).
    {"shanghai_per_share_sell_r30_of_value_not_p_n", kShanghai, {16.34f, 24.93f, 1356.0f},
     "22258.102890", "33651.601556", "11393.498672"},
    // Selling: s(v × 0.003), not s(n × (p × 0.003)).
    {"shanghai_per_share_sell_r30_of_value_not_n_p", kShanghai, {41.94f, 13.48f, 3000.0f},
     "126389.185866", "40255.018637", "-86134.166334"},
    // (v - (r15 + s(r30))) - n × k, not ((v - r15) - n × k) - s(r30).
    {"shanghai_per_share_sell_not_r15_charge_r30", kShanghai, {3760.42f, 7489.86f, 2297667.0f},
     "8679075925.442827", "17131760127.055002", "8452683690.557173"},
    // (v - (r15 + s(r30))) - n × k, not (v - r15) - (s(r30) + n × k).
    {"shanghai_per_share_sell_not_r15_then_rest", kShanghai, {8886.80f, 8664.16f, 4585541.0f},
     "40934167978.022514", "39551072665.068993", "-1383093674.022514"},
    // (v - (r15 + s(r30))) - n × k, not ((v - r15) - s(r30)) - n × k.
    {"shanghai_per_share_sell_rate_parts_first", kShanghai, {5283.32f, 5993.32f, 1439116.0f},
     "7637526426.404684", "8586268141.356097", "948741733.595316"},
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
