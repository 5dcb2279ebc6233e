// Counts the program's heap allocations, so a benchmark can report how many
// one pass makes (the answer should be none).
#pragma once

#include <cstdint>

namespace tradecalc::bench {

// How many times operator new has been called since the process started.
std::uint64_t allocations_so_far();

}  // namespace tradecalc::bench
