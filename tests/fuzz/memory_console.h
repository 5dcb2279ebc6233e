// The console over memory: a byte source that hands out a fixed byte string
// in blocks of a chosen size, and a byte sink that collects what is written.
// The fuzz targets use them to drive the reader and the dialogue without a
// process or a file descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formatted_io/console_input.h"
#include "formatted_io/console_output.h"

namespace tradecalc::fuzz {

struct MemorySource {
  std::string_view bytes;
  std::size_t block = 1;     // at most this many bytes per read, so numbers straddle refills
  bool fail_at_end = false;  // the last read reports an error instead of the end
  std::size_t delivered = 0;
  int reads_after_end = 0;   // reads asked for once the end was reported
};

ByteSource memory_source(MemorySource& source);

// How many bytes of the source the input has consumed (taken or skipped).
std::size_t consumed(const MemorySource& source, const ConsoleInput& input);

ByteSink string_sink(std::string& collected);

}  // namespace tradecalc::fuzz
