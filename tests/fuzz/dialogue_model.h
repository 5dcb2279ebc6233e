// An exact model of the dialogue's output for a whole input: the passes of
// the loop run over the reader model (reader_model.h), with the rule that a
// read which stores nothing and takes nothing but whitespace drops the byte
// it stopped at and the rest of that line. The amounts come from
// compute_trade() and format_amount(), which have tests of their own; what
// this model checks is the loop: which texts, in what order, from which
// field values, and where it ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tradecalc::fuzz {

struct DialogueTranscript {
  std::string output;
  std::size_t passes = 0;  // prompts written
};

DialogueTranscript model_dialogue(std::string_view input);

}  // namespace tradecalc::fuzz
