// Every text the calculator writes, and the formats of its two reads. The
// texts are GBK (code page 936) bytes, written unchanged; each line below
// shows the Chinese in a comment. String literals are split wherever a digit
// or letter follows a hex escape, so that the escape ends where it should.
#pragma once

#include <string_view>

namespace tradecalc {

using namespace std::string_view_literals;

// "上海股票输入1，深圳股票输入2: " (the comma is the full-width one; no line
// end, so the answer is typed behind it). 30 bytes.
inline constexpr std::string_view kMarketPrompt =
    "\xC9\xCF\xBA\xA3\xB9\xC9\xC6\xB1\xCA\xE4\xC8\xEB" "1"
    "\xA3\xAC\xC9\xEE\xDB\xDA\xB9\xC9\xC6\xB1\xCA\xE4\xC8\xEB" "2: "sv;

// The market read.
inline constexpr std::string_view kMarketFormat = "%d"sv;

// Five lines, 170 bytes:
//   ====================================
//   使用格式买入价格,卖出价格,买入股数.
//   举例说明7.04,7.25,1000
//   就是说7.04买入,7.25卖出,交易量是1000
//   ====================================
inline constexpr std::string_view kUsageBanner =
    "====================================\n"
    "\xCA\xB9\xD3\xC3\xB8\xF1\xCA\xBD\xC2\xF2\xC8\xEB\xBC\xDB\xB8\xF1,"
    "\xC2\xF4\xB3\xF6\xBC\xDB\xB8\xF1,\xC2\xF2\xC8\xEB\xB9\xC9\xCA\xFD.\n"
    "\xBE\xD9\xC0\xFD\xCB\xB5\xC3\xF7" "7.04,7.25,1000\n"
    "\xBE\xCD\xCA\xC7\xCB\xB5" "7.04\xC2\xF2\xC8\xEB,7.25\xC2\xF4\xB3\xF6,"
    "\xBD\xBB\xD2\xD7\xC1\xBF\xCA\xC7" "1000\n"
    "====================================\n"sv;

// The trade read: buy price, sell price, number of shares.
inline constexpr std::string_view kTradeFormat = "%f, %f, %f"sv;

// "买入投入资金%f\n卖出获得资金%f\n利润是%f\n": buy cost, sell proceeds,
// profit. 39 bytes.
inline constexpr std::string_view kResultFormat =
    "\xC2\xF2\xC8\xEB\xCD\xB6\xC8\xEB\xD7\xCA\xBD\xF0%f\n"
    "\xC2\xF4\xB3\xF6\xBB\xF1\xB5\xC3\xD7\xCA\xBD\xF0%f\n"
    "\xC0\xFB\xC8\xF3\xCA\xC7%f\n"sv;

static_assert(kMarketPrompt.size() == 30);
static_assert(kUsageBanner.size() == 170);
static_assert(kResultFormat.size() == 39);

}  // namespace tradecalc
