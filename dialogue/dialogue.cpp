#include "dialogue/dialogue.h"

#include "formatted_io/console_output.h"
#include "formatted_io/scan_fields.h"
#include "dialogue/texts.h"
#include "trade/trade.h"

namespace tradecalc {
namespace {

// One read of the dialogue. When it stores nothing and the stream has not
// moved past the whitespace, every later read would stop at the same byte,
// so that byte and the rest of its line are dropped; the read's answer stands
// either way. Both formats begin with a conversion, which skips whitespace
// first, so skipping it here first changes nothing the read does.
template <std::size_t N>
int read_fields(ConsoleInput& input, const ScanFormat<N>& format, std::initializer_list<FieldRef> fields) {
  skip_whitespace(input);
  const std::uint64_t start = stream_offset(input);
  const int stored = scan_fields(input, format, fields, true);
  if (stored == 0 && stream_offset(input) == start) drop_line(input);
  return stored;
}

// The formats cut into their directives at compile time.
constexpr ScanFormat<1> kMarketDirectives = scan_format<1>(kMarketFormat);
constexpr ScanFormat<7> kTradeDirectives = scan_format<7>(kTradeFormat);
static_assert(kMarketDirectives.whole && kTradeDirectives.whole);

constexpr AmountFormat<3> kResultTexts = amount_format<3>(kResultFormat);
static_assert(kResultTexts.whole);

void put_result(ConsoleOutput& output, const TradeResult& result) {
  const double amounts[] = {result.buy_cost, result.sell_proceeds, result.profit};
  put_amounts(output, kResultTexts, amounts);
}

}  // namespace

int run_dialogue(ConsoleInput& input, ConsoleOutput& output) {
  // Both carry over from pass to pass: a read that stores nothing leaves the
  // value of the pass before, so after a Shanghai pass a dropped line at the
  // prompt brings the Shanghai banner again, and a trade line that stores
  // only some fields is computed with the others as they were.
  Market market = 0;
  TradeInput trade{0.0f, 0.0f, 0.0f};
  for (;;) {
    put_text(output, kMarketPrompt);
    if (read_fields(input, kMarketDirectives, {&market}) == kEndOfInput) break;
    if (market != kShanghai && market != kShenzhen) continue;
    put_text(output, kUsageBanner);
    const int stored = read_fields(input, kTradeDirectives, {&trade.buy_price, &trade.sell_price, &trade.shares});
    if (stored == kEndOfInput) break;
    put_result(output, compute_trade(market, trade));
  }
  flush_output(output);
  return input.failed ? 1 : 0;
}

}  // namespace tradecalc
