#include "trade/float_env.h"
#include "trade/trade.h"

// Every product and sum below is rounded to double on its own. A fused
// multiply-add skips the rounding of the product and changes the sixth printed
// decimal (GCC contracts freely in C++ by default, Clang within an
// expression), so each compiler is told here, in the way it documents, never
// to contract in this file, whatever flags the build passes (all but Clang's
// -ffp-contract=fast, which Clang documents as overriding the pragma). The
// build's -ffp-contract=off (/fp:precise for MSVC) is a second line of defence.
// -ffast-math would also reorder sums and drop infinities: refuse it.
#if defined(__FAST_MATH__)
#error "the trade arithmetic needs IEEE double operations: build without -ffast-math"
#endif
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#elif defined(_MSC_VER)
#pragma fp_contract(off)
#endif

namespace tradecalc {
namespace {

// The two rate parts share their first steps: v = p × n is exact, since
// both factors are floats, and each part is then one rounded product.
struct RateParts {
  double value;
  double r15;
  double r30;
};

RateParts rate_parts(float price, float shares) {
  const double value = double{price} * double{shares};
  return {value, value * kChargeRate15, value * kChargeRate30};
}

bool pays_per_share(float shares) { return shares > kShareThreshold; }

}  // namespace

double shenzhen_buy_cost(float price, float shares) {
  const RateParts parts = rate_parts(price, shares);
  return (parts.r15 + parts.r30) + parts.value;
}

double shenzhen_sell_proceeds(float price, float shares) {
  const RateParts parts = rate_parts(price, shares);
  return parts.value - (parts.r15 + parts.r30);
}

double shanghai_buy_cost(float price, float shares) {
  const RateParts parts = rate_parts(price, shares);
  const double c30 = round_to_single(parts.r30);
  if (pays_per_share(shares)) {
    return ((double{price} + double{kShareCharge}) * double{shares}) + (parts.r15 + c30);
  }
  return ((parts.r15 + c30) + parts.value) + double{kFlatCharge};
}

double shanghai_sell_proceeds(float price, float shares) {
  const RateParts parts = rate_parts(price, shares);
  const double c30 = round_to_single(parts.r30);
  const double rest = parts.value - (parts.r15 + c30);
  if (pays_per_share(shares)) {
    return rest - (double{shares} * double{kShareCharge});
  }
  return rest - double{kFlatCharge};
}

TradeResult compute_trade(Market market, const TradeInput& trade) {
  const bool shanghai = market == kShanghai;
  const double buy_cost = shanghai ? shanghai_buy_cost(trade.buy_price, trade.shares)
                                   : shenzhen_buy_cost(trade.buy_price, trade.shares);
  const double sell_proceeds = shanghai ? shanghai_sell_proceeds(trade.sell_price, trade.shares)
                                        : shenzhen_sell_proceeds(trade.sell_price, trade.shares);
  return {buy_cost, sell_proceeds, double{round_to_single(sell_proceeds)} - buy_cost};
}

}  // namespace tradecalc
