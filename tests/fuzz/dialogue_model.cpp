/*
 * Replays the dialogue loop on a string: prompt, market read, banner, trade read, result. One
 * ModelInput carries the position through the readers and drop_if_stuck, while market and trade
 * keep their values from pass to pass. The loop ends only when a read answers -1.
 */
#include "tests/fuzz/dialogue_model.h"

#include <cstdint>

#include "numbers/format_amount.h"
#include "dialogue/texts.h"
#include "tests/fuzz/reader_model.h"
#include "trade/trade.h"

namespace tradecalc::fuzz {
namespace {

// After a read: input at which no read can make progress goes, through the
// end of its line.
void drop_if_stuck(ModelInput& in, int answer, std::uint64_t taken_before) {
  // A lone "-" answers 0 but raises taken, so nothing is dropped; "x1\n2" takes nothing, and
  // position moves from 0 to 3.
  if (answer != 0 || in.taken != taken_before) return;
  const std::size_t line_feed = in.bytes.find('\n', in.position);
  const std::size_t stop = line_feed == std::string_view::npos ? in.bytes.size() : line_feed + 1;
  in.taken += stop - in.position;
  in.position = stop;
}

void write_result(std::string& out, const TradeResult& result) {
  const double amounts[] = {result.buy_cost, result.sell_proceeds, result.profit};
  std::string_view format = kResultFormat;
  for (const double amount : amounts) {
    // The format must hold one %f per amount, since the result of find is used unchecked.
    const std::size_t directive = format.find("%f");
    out += format.substr(0, directive);
    char text[kMaxAmountChars];
    out.append(text, format_amount(amount, text));
    format.remove_prefix(directive + 2);
  }
  out += format;
}

}  // namespace

DialogueTranscript model_dialogue(std::string_view input) {
  DialogueTranscript transcript;
  ModelInput in{input};
  std::int32_t market = 0;
  float trade[3] = {0.0f, 0.0f, 0.0f};
  for (;;) {
    transcript.output += kMarketPrompt;
    ++transcript.passes;
    std::uint64_t taken_before = in.taken;
    int answer = model_read_market(in, market);
    if (answer == -1) break;
    drop_if_stuck(in, answer, taken_before);
    // Tests the stored value, not the answer: after a market of 1, a failed read leaves 1 in place
    // and the pass goes on.
    if (market != 1 && market != 2) continue;
    transcript.output += kUsageBanner;
    taken_before = in.taken;
    answer = model_read_trade(in, trade);
    if (answer == -1) break;
    drop_if_stuck(in, answer, taken_before);
    write_result(transcript.output, compute_trade(market, TradeInput{trade[0], trade[1], trade[2]}));
  }
  return transcript;
}

}  // namespace tradecalc::fuzz
