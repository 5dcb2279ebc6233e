// The system calls on the standard streams, one layer above the calls
// themselves: how many bytes one call may be given, short, interrupted and
// not-yet-ready calls resumed, and Windows line ends made by the program.
//
// The same code runs on every platform; only the raw calls, the wait and the
// line-end choice differ, so the Windows path is exercised wherever the tests
// run.
#pragma once

#include <cstddef>

namespace tradecalc {

// A Windows console serves each read and write from a heap of 64 KB that all
// of the console's work shares (ReadConsole and WriteConsole fail with
// ERROR_NOT_ENOUGH_MEMORY beyond what is left of it, on Windows 7 and
// earlier). 16 KiB, a quarter of it, leaves room for whatever else the console
// holds at the time, and is still far more than a line a user types or a
// pass of the dialogue prints.
inline constexpr std::size_t kConsoleCallLimit = 16 * 1024;

// The most bytes one call on a stream may move: the whole `block` for pipes
// and files, at most kConsoleCallLimit for a console (a terminal elsewhere).
constexpr std::size_t call_limit(bool is_console, std::size_t block) {
  return is_console && block > kConsoleCallLimit ? kConsoleCallLimit : block;
}

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;

// One raw call: stores or sends up to `size` bytes and returns how many, or
// -1 with errno set (EAGAIN when the stream is non-blocking and not ready).
// It may move fewer bytes than asked.
using RawRead = std::ptrdiff_t (*)(unsigned char* buffer, std::size_t size);
using RawWrite = std::ptrdiff_t (*)(const unsigned char* data, std::size_t size);

// Blocks until `descriptor` can be read (written, when `writing`) without the
// raw call finding it not ready; false when waiting itself failed. Another
// program on the same terminal or pipe can leave a standard stream
// non-blocking, and the user has simply not typed yet, or the reader of the
// output is slow: that is a reason to wait, not a failed call.
using WaitReady = bool (*)(int descriptor, bool writing);

// The system's wait: poll() on POSIX systems.
bool wait_until_ready(int descriptor, bool writing);

struct InputStream {
  RawRead read;
  std::size_t call_limit;
  WaitReady wait = nullptr;  // null: a call that finds the stream not ready fails
  int descriptor = kStandardInput;
};

struct OutputStream {
  RawWrite write;
  std::size_t call_limit;
  // Where "\n" becomes CR LF before it is written, or null to write the
  // bytes as they are. The stream is then in binary mode, so that a count
  // the call returns is a count of the bytes given to it, and a short write
  // resumes at exactly the next byte. At least 2 bytes.
  unsigned char* line_end_buffer;
  std::size_t line_end_capacity;
  WaitReady wait = nullptr;  // null: a call that finds the stream not ready fails
  int descriptor = kStandardOutput;
};

// Asks whether a descriptor is a console (a terminal elsewhere).
using IsConsole = bool (*)(int descriptor);

// Standard input and output as the program wires them: each stream's call
// limit from what that stream itself is (a file piped in while the output
// goes to a console still gets whole blocks, and the console small writes),
// and the system's wait.
InputStream standard_input_stream(RawRead read, IsConsole is_console, std::size_t block);
OutputStream standard_output_stream(RawWrite write, IsConsole is_console, std::size_t block,
                                    unsigned char* line_end_buffer, std::size_t line_end_capacity);

// One read of at most stream.call_limit bytes into `buffer`, retried while it
// is interrupted, and after waiting while the stream is not ready. Returns
// the count, 0 at the end of the input, -1 on failure.
std::ptrdiff_t read_stream(const InputStream& stream, unsigned char* buffer, std::size_t capacity);

// Writes all `size` bytes in calls of at most stream.call_limit bytes,
// resuming after short and interrupted writes, and after waiting while the
// stream is not ready. Returns false when a call failed or wrote nothing (a
// sink that takes nothing would take nothing again: retrying it would spin
// for ever); the bytes not yet written are then lost.
bool write_stream(const OutputStream& stream, const unsigned char* data, std::size_t size);

}  // namespace tradecalc
