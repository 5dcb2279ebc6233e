#include "dialogue/stream_calls.h"

#include <cerrno>

namespace tradecalc {
namespace {

bool write_all_calls(const OutputStream& stream, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const std::size_t part = size < stream.call_limit ? size : stream.call_limit;
    const std::ptrdiff_t written = stream.write(data, part);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::ptrdiff_t read_stream(const InputStream& stream, unsigned char* buffer, std::size_t capacity) {
  const std::size_t size = capacity < stream.call_limit ? capacity : stream.call_limit;
  for (;;) {
    const std::ptrdiff_t count = stream.read(buffer, size);
    if (count >= 0) return count;
    if (errno != EINTR) return -1;
  }
}

bool write_stream(const OutputStream& stream, const unsigned char* data, std::size_t size) {
  if (stream.line_end_buffer == nullptr) return write_all_calls(stream, data, size);
  // Translated bytes gather in the line-end buffer and go out whenever it
  // could not take one more CR LF pair.
  unsigned char* const translated = stream.line_end_buffer;
  std::size_t used = 0;
  for (const unsigned char* const end = data + size; data != end; ++data) {
    if (stream.line_end_capacity - used < 2) {
      if (!write_all_calls(stream, translated, used)) return false;
      used = 0;
    }
    if (*data == '\n') translated[used++] = '\r';
    translated[used++] = *data;
  }
  return write_all_calls(stream, translated, used);
}

}  // namespace tradecalc
