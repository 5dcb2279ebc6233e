#include "dialogue/stream_calls.h"

#include <cerrno>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <poll.h>
#endif

namespace tradecalc {
namespace {

// The raw call found the stream not ready: it is non-blocking and has no
// byte for us, or no room, yet.
bool not_ready(int error) {
#if EWOULDBLOCK != EAGAIN
  if (error == EWOULDBLOCK) return true;
#endif
  return error == EAGAIN;
}

// After a raw call failed: whether to call it again. Interrupted calls are
// retried at once; a stream that was not ready, once it is.
bool retry_after(int error, WaitReady wait, int descriptor, bool writing) {
  if (error == EINTR) return true;
  return not_ready(error) && wait != nullptr && wait(descriptor, writing);
}

bool write_all_calls(const OutputStream& stream, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const std::size_t part = size < stream.call_limit ? size : stream.call_limit;
    const std::ptrdiff_t written = stream.write(data, part);
    if (written < 0 && retry_after(errno, stream.wait, stream.descriptor, true)) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

#if defined(_WIN32)
// The C runtime's _read and _write on a console or an anonymous pipe block
// until they can move a byte: Windows has no non-blocking mode of the POSIX
// kind for them, so they do not report EAGAIN and this is not reached. Should
// a call report it all the same, a short sleep before the next try keeps the
// path the same as on the systems that poll.
bool wait_until_ready(int, bool) {
  Sleep(1);
  return true;
}
#else
bool wait_until_ready(int descriptor, bool writing) {
  pollfd stream{descriptor, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
  // An error or a hang-up counts as ready too: the next call then reports it.
  while (poll(&stream, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}
#endif

InputStream standard_input_stream(RawRead read, IsConsole is_console, std::size_t block) {
  return {read, call_limit(is_console(kStandardInput), block), wait_until_ready, kStandardInput};
}

OutputStream standard_output_stream(RawWrite write, IsConsole is_console, std::size_t block,
                                    unsigned char* line_end_buffer, std::size_t line_end_capacity) {
  return {write,           call_limit(is_console(kStandardOutput), block), line_end_buffer, line_end_capacity,
          wait_until_ready, kStandardOutput};
}

std::ptrdiff_t read_stream(const InputStream& stream, unsigned char* buffer, std::size_t capacity) {
  const std::size_t size = capacity < stream.call_limit ? capacity : stream.call_limit;
  for (;;) {
    const std::ptrdiff_t count = stream.read(buffer, size);
    if (count >= 0) return count;
    if (!retry_after(errno, stream.wait, stream.descriptor, false)) return -1;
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
