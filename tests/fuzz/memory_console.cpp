/*
 * Adapts a MemorySource and a std::string to callback and context pairs. The context is a bare
 * pointer, so both objects must outlive their use by the console.
 */
#include "tests/fuzz/memory_console.h"

#include <algorithm>
#include <cstring>

namespace tradecalc::fuzz {
namespace {

std::ptrdiff_t read_memory(void* context, unsigned char* buffer, std::size_t capacity) {
  auto& source = *static_cast<MemorySource*>(context);
  const std::size_t left = source.bytes.size() - source.delivered;
  if (left == 0) {
    // The read that first reports the end counts too, making this 1.
    ++source.reads_after_end;
    return source.fail_at_end ? -1 : 0;
  }
  const std::size_t count = std::min({left, capacity, source.block});
  std::memcpy(buffer, source.bytes.data() + source.delivered, count);
  source.delivered += count;
  return static_cast<std::ptrdiff_t>(count);
}

void append_to_string(void* context, const unsigned char* data, std::size_t size) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), size);
}

}  // namespace

ByteSource memory_source(MemorySource& source) { return {read_memory, &source}; }

std::size_t consumed(const MemorySource& source, const ConsoleInput& input) {
  // Bytes between next and end are delivered but still unread: 4096 delivered with 96 left gives
  // 4000.
  return source.delivered - static_cast<std::size_t>(input.end - input.next);
}

ByteSink string_sink(std::string& collected) { return {append_to_string, &collected}; }

}  // namespace tradecalc::fuzz
