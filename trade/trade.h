// Trade arithmetic: the charges of the Shanghai and Shenzhen markets and the
// profit of one trade, as pure functions of the typed numbers.
//
// Every step is one IEEE 754 double operation rounded to nearest, in the
// grouping written in charges.cpp; single-precision values enter with their
// exact value, and a value is rounded to single precision only where a
// function's comment says so. On x87 this holds only once
// use_double_rounding() (float_env.h) has run.
#pragma once

#include <cstdint>

namespace tradecalc {

// The market typed at the prompt: 1 is Shanghai, 2 is Shenzhen.
using Market = std::int32_t;
inline constexpr Market kShanghai = 1;
inline constexpr Market kShenzhen = 2;

// The three numbers of a trade line, in the order typed.
struct TradeInput {
  float buy_price;
  float sell_price;
  float shares;  // a real: fractional, zero and negative counts are computed too
};

// The three amounts printed for a trade, in the order printed.
struct TradeResult {
  double buy_cost;
  double sell_proceeds;
  double profit;
};

// The two rate parts of the trade value, 0.15 % and 0.3 %, as the doubles
// nearest to those fractions.
inline constexpr double kChargeRate15 = 0.0015;
inline constexpr double kChargeRate30 = 0.003;
// Shanghai's charge per share above the threshold: the float nearest to 0.001,
// exactly 0.001000000047497451305389404296875, which is the value that enters
// the double arithmetic.
inline constexpr float kShareCharge = 0.001f;
// Shanghai's flat charge for a count at or below the threshold.
inline constexpr float kFlatCharge = 1.0f;
// Counts strictly above this pay per share; a NaN count is not above it.
inline constexpr float kShareThreshold = 1000.0f;

// Money paid on buying `shares` at `price` in Shenzhen: value plus both rate parts.
double shenzhen_buy_cost(float price, float shares);
// Money received on selling in Shenzhen: value less both rate parts.
double shenzhen_sell_proceeds(float price, float shares);
// Money paid on buying in Shanghai: the 0.3 % part is rounded to single
// precision; the per-share charge raises the price, the flat one is added last.
double shanghai_buy_cost(float price, float shares);
// Money received on selling in Shanghai: the 0.3 % part is rounded to single
// precision; the share charge is subtracted last.
double shanghai_sell_proceeds(float price, float shares);

// The Shanghai pair for market 1, the Shenzhen pair for any other; the profit
// is the sell proceeds rounded to single precision less the buy cost.
TradeResult compute_trade(Market market, const TradeInput& trade);

}  // namespace tradecalc
