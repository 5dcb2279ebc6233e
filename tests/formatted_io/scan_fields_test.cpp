// The whole formatted read with the calculator's two formats: the count it
// returns, every field (stored or keeping its old value), and what it leaves
// for the next read. Each case also runs with one, two and five bytes per
// refill.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "formatted_io/scan_fields.h"
#include "dialogue/texts.h"
#include "tests/float_check.h"
#include "tests/formatted_io/memory_input.h"
#include "trade/trade.h"

namespace tradecalc {
namespace {

using test::MemoryInput;
using test::same_float;
using test::unread;

constexpr std::size_t kBlockSizes[] = {test::kWholeBlock, 1, 2, 5};
// What the fields hold before the read: a read must leave the ones it does
// not store alone.
constexpr float kOld = -99.25f;
constexpr std::int32_t kOldMarket = -7;
constexpr float kP704 = 7.03999996185302734375f;  // 7.04 as a float
constexpr float kP725 = 7.25f;

struct TradeCase {
  const char* input;
  int result;
  TradeInput fields;  // after the read
  const char* unread;
};

// Names the case in test listings (the input, quoted) instead of dumping its bytes.
void PrintTo(const TradeCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.input)); }

const TradeCase kTradeCases[] = {
    {"7.04,7.25,1000", 3, {kP704, kP725, 1000.0f}, ""},
    {"7.04,7.25,1000\n", 3, {kP704, kP725, 1000.0f}, "\n"},
    {"7.04, 7.25, 1000\n", 3, {kP704, kP725, 1000.0f}, "\n"},
    {"7.04,\n7.25,\n1000\n", 3, {kP704, kP725, 1000.0f}, "\n"},
    {"7.04,\r\n7.25,\r\n1000\r\n", 3, {kP704, kP725, 1000.0f}, "\r\n"},
    {"\n\n  7.04,\t 7.25,  \n\n 1000 2\n", 3, {kP704, kP725, 1000.0f}, " 2\n"},
    {"7.04,7.25,1000,5\n", 3, {kP704, kP725, 1000.0f}, ",5\n"},
    {".5,5.,-.5e1", 3, {0.5f, 5.0f, -5.0f}, ""},
    // A blank or a line end before a comma stops the read after the number.
    {"7.04 ,7.25,1000\n", 1, {kP704, kOld, kOld}, " ,7.25,1000\n"},
    {"7.04\n,7.25,1000\n", 1, {kP704, kOld, kOld}, "\n,7.25,1000\n"},
    {"7.04,7.25\n", 2, {kP704, kP725, kOld}, "\n"},
    {"7.04,7.25 ,1000\n", 2, {kP704, kP725, kOld}, " ,1000\n"},
    // Not a comma: a semicolon, a full-width GBK comma, a decimal comma.
    {"7.04;7.25;1000\n", 1, {kP704, kOld, kOld}, ";7.25;1000\n"},
    {"7.04\xA3\xAC" "7.25\n", 1, {kP704, kOld, kOld}, "\xA3\xAC" "7.25\n"},
    {"7,04,7,25,1000\n", 3, {7.0f, 4.0f, 7.0f}, ",25,1000\n"},
    {"7.04,,7.25\n", 1, {kP704, kOld, kOld}, ",7.25\n"},
    {"7.04,7.25,abc\n", 2, {kP704, kP725, kOld}, "abc\n"},
    {"abc\n", 0, {kOld, kOld, kOld}, "abc\n"},
    {"  ,1,2\n", 0, {kOld, kOld, kOld}, ",1,2\n"},
    // 0xFF first is a byte no number starts with, not the end of the input.
    {"\xFF\xFE" "7\n", 0, {kOld, kOld, kOld}, "\xFF\xFE" "7\n"},
    // A field that fails after taking something: what it took stays taken.
    {"-,1,2\n", 0, {kOld, kOld, kOld}, ",1,2\n"},
    {"1e,2,3\n", 0, {kOld, kOld, kOld}, ",2,3\n"},
    {"1,2e+,3\n", 1, {1.0f, kOld, kOld}, ",3\n"},
    {"1,2,inf\n", 2, {1.0f, 2.0f, kOld}, "inf\n"},
    // The end of the input: -1 only when nothing was stored.
    {"", kEndOfInput, {kOld, kOld, kOld}, ""},
    {"   \n", kEndOfInput, {kOld, kOld, kOld}, ""},
    {"\n\n\n", kEndOfInput, {kOld, kOld, kOld}, ""},
    // The end of the input inside a begun first number: a matching
    // failure, so 0, as the C library's scanf answers.
    {"-", 0, {kOld, kOld, kOld}, ""},
    {" .", 0, {kOld, kOld, kOld}, ""},
    {"1e", 0, {kOld, kOld, kOld}, ""},
    {"7.04", 1, {kP704, kOld, kOld}, ""},
    {"7.04,", 1, {kP704, kOld, kOld}, ""},
    {"7.04, \n ", 1, {kP704, kOld, kOld}, ""},
    {"7.04,7.25,", 2, {kP704, kP725, kOld}, ""},
    {"7.04,7.25,1e", 2, {kP704, kP725, kOld}, ""},
    {"7.04,7.25,1000", 3, {kP704, kP725, 1000.0f}, ""},
};

// The formats as the dialogue reads them, cut into directives at compile
// time: every case must come out the same through them as through the text.
constexpr ScanFormat<7> kTradeDirectives = scan_format<7>(kTradeFormat);
constexpr ScanFormat<1> kMarketDirectives = scan_format<1>(kMarketFormat);
static_assert(kTradeDirectives.whole && kMarketDirectives.whole);
static_assert(!scan_format<6>(kTradeFormat).whole && !scan_format<8>(kTradeFormat).whole);

class TradeRead : public testing::TestWithParam<TradeCase> {};

TEST_P(TradeRead, CountFieldsAndUnreadRest) {
  const TradeCase& c = GetParam();
  for (const bool cut_ahead : {false, true})
  for (const std::size_t block : kBlockSizes) {
    SCOPED_TRACE("block " + std::to_string(block) + (cut_ahead ? ", format cut ahead" : ""));
    MemoryInput memory(c.input, block);
    TradeInput fields{kOld, kOld, kOld};
    const std::initializer_list<FieldRef> refs = {&fields.buy_price, &fields.sell_price, &fields.shares};
    EXPECT_EQ(c.result, cut_ahead ? scan_fields(memory.input, kTradeDirectives, refs)
                                  : scan_fields(memory.input, kTradeFormat, refs));
    EXPECT_TRUE(same_float(c.fields.buy_price, fields.buy_price));
    EXPECT_TRUE(same_float(c.fields.sell_price, fields.sell_price));
    EXPECT_TRUE(same_float(c.fields.shares, fields.shares));
    EXPECT_EQ(c.unread, unread(memory));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TradeRead, testing::ValuesIn(kTradeCases));

struct MarketCase {
  const char* input;
  int result;
  std::int32_t market;  // after the read
  const char* unread;
};

// Names the case in test listings (the input, quoted) instead of dumping its bytes.
void PrintTo(const MarketCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.input)); }

const MarketCase kMarketCases[] = {
    {"1\n", 1, 1, "\n"},
    {"\n\n  2 x\n", 1, 2, " x\n"},
    {"+2\n", 1, 2, "\n"},
    {"002\n", 1, 2, "\n"},
    {"1.5\n", 1, 1, ".5\n"},
    {"1 7.04,7.25,1000\n", 1, 1, " 7.04,7.25,1000\n"},
    {"4294967297\n", 1, std::numeric_limits<std::int32_t>::max(), "\n"},
    {"12", 1, 12, ""},
    {"x\n", 0, kOldMarket, "x\n"},
    {".5\n", 0, kOldMarket, ".5\n"},
    {"\xC9\xCF\xBA\xA3\n", 0, kOldMarket, "\xC9\xCF\xBA\xA3\n"},
    {"\xFF\xFE" "1\n", 0, kOldMarket, "\xFF\xFE" "1\n"},  // not the end of the input
    {"- 1\n", 0, kOldMarket, " 1\n"},
    {"", kEndOfInput, kOldMarket, ""},
    {" \t\r\n\n", kEndOfInput, kOldMarket, ""},
};

class MarketRead : public testing::TestWithParam<MarketCase> {};

TEST_P(MarketRead, CountFieldAndUnreadRest) {
  const MarketCase& c = GetParam();
  for (const bool cut_ahead : {false, true})
  for (const std::size_t block : kBlockSizes) {
    SCOPED_TRACE("block " + std::to_string(block) + (cut_ahead ? ", format cut ahead" : ""));
    MemoryInput memory(c.input, block);
    std::int32_t market = kOldMarket;
    EXPECT_EQ(c.result, cut_ahead ? scan_fields(memory.input, kMarketDirectives, {&market})
                                  : scan_fields(memory.input, kMarketFormat, {&market}));
    EXPECT_EQ(c.market, market);
    EXPECT_EQ(c.unread, unread(memory));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MarketRead, testing::ValuesIn(kMarketCases));

// The reads of the dialogue in turn over one stream: what one leaves is what
// the next meets.
TEST(ReadsInTurn, TypeAheadAndPartialLinesCarryOver) {
  for (const std::size_t block : kBlockSizes) {
    SCOPED_TRACE("block " + std::to_string(block));
    MemoryInput memory("1 7.04,7.25,1000 2\n7.25,7.04\n- 1.5,9,9\n", block);
    std::int32_t market = 0;
    TradeInput trade{kOld, kOld, kOld};
    const auto read_market = [&] { return scan_fields(memory.input, kMarketFormat, {&market}); };
    const auto read_trade = [&] {
      return scan_fields(memory.input, kTradeFormat, {&trade.buy_price, &trade.sell_price, &trade.shares});
    };

    EXPECT_EQ(1, read_market());
    EXPECT_EQ(1, market);
    EXPECT_EQ(3, read_trade());
    EXPECT_EQ(1, read_market());
    EXPECT_EQ(2, market);
    // "7.25,7.04" then the line end: the count keeps its value.
    EXPECT_EQ(2, read_trade());
    EXPECT_TRUE(same_float(7.25f, trade.buy_price));
    EXPECT_TRUE(same_float(kP704, trade.sell_price));
    EXPECT_TRUE(same_float(1000.0f, trade.shares));
    // The market read skips that line end, takes "-", fails at the blank;
    // the next one takes 1 and leaves ".5" for the trade read.
    EXPECT_EQ(0, read_market());
    EXPECT_EQ(2, market);
    EXPECT_EQ(1, read_market());
    EXPECT_EQ(1, market);
    EXPECT_EQ(3, read_trade());
    EXPECT_TRUE(same_float(0.5f, trade.buy_price));
    EXPECT_TRUE(same_float(9.0f, trade.sell_price));
    EXPECT_TRUE(same_float(9.0f, trade.shares));
    EXPECT_EQ(kEndOfInput, read_market());
    EXPECT_EQ(kEndOfInput, read_trade());
    EXPECT_EQ(1, market);
  }
}

TEST(ReadsInTurn, AStuckByteStaysForEveryLaterRead) {
  // A read that stops before taking anything but whitespace leaves the input
  // as it was: every later read stops at the same byte, with no progress.
  MemoryInput memory("  \xA3\xAC" "1\n", 1);
  std::int32_t market = kOldMarket;
  float field = kOld;
  EXPECT_EQ(0, scan_fields(memory.input, kMarketFormat, {&market}));
  EXPECT_EQ(0, scan_fields(memory.input, kTradeFormat, {&field, &field, &field}));
  EXPECT_EQ(0, scan_fields(memory.input, kMarketFormat, {&market}));
  EXPECT_EQ(2u, stream_offset(memory.input));
  EXPECT_EQ("\xA3\xAC" "1\n", unread(memory));
  EXPECT_EQ(kOldMarket, market);
  EXPECT_TRUE(same_float(kOld, field));
}

TEST(ReadsInTurn, AFailedSourceEndsTheReadLikeTheEnd) {
  MemoryInput memory("7.04,", 2, /*fail=*/true);
  TradeInput trade{kOld, kOld, kOld};
  EXPECT_EQ(1, scan_fields(memory.input, kTradeFormat, {&trade.buy_price, &trade.sell_price, &trade.shares}));
  EXPECT_EQ(kEndOfInput, scan_fields(memory.input, kTradeFormat, {&trade.buy_price, &trade.sell_price, &trade.shares}));
  EXPECT_TRUE(memory.input.failed);
}

}  // namespace
}  // namespace tradecalc
