// The dialogue's result text with its three amounts spelled as they must be
// printed, for tests that compare whole transcripts.
#pragma once

#include <string>
#include <string_view>

#include "dialogue/texts.h"

namespace tradecalc::test {

inline std::string result_text(std::string_view buy_cost, std::string_view sell_proceeds, std::string_view profit) {
  const std::string_view amounts[] = {buy_cost, sell_proceeds, profit};
  std::string text;
  std::string_view format = kResultFormat;
  for (std::string_view amount : amounts) {
    const std::size_t directive = format.find("%f");
    text.append(format.substr(0, directive)).append(amount);
    format.remove_prefix(directive + 2);
  }
  return text.append(format);
}

}  // namespace tradecalc::test
