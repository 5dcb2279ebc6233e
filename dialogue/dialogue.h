// The question-and-answer loop: market, trade line, three amounts, again.
#pragma once

#include "formatted_io/console_input.h"
#include "formatted_io/console_output.h"

namespace tradecalc {

// Runs passes of the dialogue over `input` and `output` until the input ends.
// Input at which no read can make progress (a byte that stops a read before
// anything but whitespace was taken) is dropped with the rest of its line.
// Returns the exit status: 0 at the end of the input, 1 when reading failed.
// Whatever was written is flushed before it returns.
int run_dialogue(ConsoleInput& input, ConsoleOutput& output);

}  // namespace tradecalc
