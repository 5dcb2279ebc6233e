#include "dialogue/console.h"

#include <cerrno>
#include <climits>

#include "dialogue/dialogue.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace tradecalc {
namespace {

// Block sizes: large enough that a piped file costs one system call per
// block, small enough that the whole program stays within a few pages.
constexpr std::size_t kInputBlock = 64 * 1024;
constexpr std::size_t kOutputBlock = 64 * 1024;

unsigned char input_buffer[kInputBlock];
unsigned char output_buffer[kOutputBlock];

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;

#if defined(_WIN32)
// The CRT's text mode turns CR LF into "\n" on reading and "\n" into CR LF on
// writing (and takes Ctrl-Z as the end of the input).
std::ptrdiff_t read_some(unsigned char* buffer, std::size_t capacity) {
  return _read(kStandardInput, buffer, static_cast<unsigned>(capacity));
}
std::ptrdiff_t write_some(const unsigned char* data, std::size_t size) {
  return _write(kStandardOutput, data, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
}
#else
std::ptrdiff_t read_some(unsigned char* buffer, std::size_t capacity) {
  return ::read(kStandardInput, buffer, capacity);
}
std::ptrdiff_t write_some(const unsigned char* data, std::size_t size) {
  return ::write(kStandardOutput, data, size);
}
#endif

void write_standard_output(void*, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const std::ptrdiff_t written = write_some(data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // lost, as every failed write is
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// The only place the program can wait, so the output goes out first: the
// prompt stands on screen while the user types.
std::ptrdiff_t read_standard_input(void* pending_output, unsigned char* buffer, std::size_t capacity) {
  flush_output(*static_cast<ConsoleOutput*>(pending_output));
  for (;;) {
    const std::ptrdiff_t count = read_some(buffer, capacity);
    if (count >= 0 || errno != EINTR) return count < 0 ? -1 : count;
  }
}

}  // namespace

int run_console_dialogue() {
#if defined(_WIN32)
  _setmode(kStandardInput, _O_TEXT);
  _setmode(kStandardOutput, _O_TEXT);
#else
  // A write into a pipe whose reader has gone is a failed write like any
  // other: lost, and the dialogue goes on to the end of its input. Blocking
  // SIGPIPE makes it fail with EPIPE instead of ending the process; no
  // handler is installed.
  sigset_t broken_pipe;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  sigprocmask(SIG_BLOCK, &broken_pipe, nullptr);
#endif
  ConsoleOutput output = make_console_output({write_standard_output, nullptr}, output_buffer, kOutputBlock);
  ConsoleInput input = make_console_input({read_standard_input, &output}, input_buffer, kInputBlock);
  return run_dialogue(input, output);
}

}  // namespace tradecalc
