#include "dialogue/console.h"

#include "dialogue/dialogue.h"
#include "dialogue/stream_calls.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#elif defined(__wasi__)
#include <unistd.h>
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

// ---- The raw calls ----------------------------------------------------------
#if defined(_WIN32)
// Standard input is in the C runtime's text mode: CR LF comes in as "\n", and
// Ctrl-Z ends the input. Standard output is in binary mode and the program
// writes CR LF itself, so that every count _write returns is a count of the
// bytes it was given.
// Room for a whole output block in which every byte is a line feed.
constexpr std::size_t kLineEndCapacity = 2 * kOutputBlock;
unsigned char line_end_buffer[kLineEndCapacity];

std::ptrdiff_t raw_read(unsigned char* buffer, std::size_t size) {
  return _read(kStandardInput, buffer, static_cast<unsigned>(size));
}
std::ptrdiff_t raw_write(const unsigned char* data, std::size_t size) {
  return _write(kStandardOutput, data, static_cast<unsigned>(size));
}
bool is_console(int descriptor) {
  DWORD mode = 0;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}
void set_stream_modes() {
  _setmode(kStandardInput, _O_TEXT);
  _setmode(kStandardOutput, _O_BINARY);
}
#else
// "\n" is the line end: nothing to translate.
constexpr std::size_t kLineEndCapacity = 0;
unsigned char* const line_end_buffer = nullptr;

std::ptrdiff_t raw_read(unsigned char* buffer, std::size_t size) { return ::read(kStandardInput, buffer, size); }
std::ptrdiff_t raw_write(const unsigned char* data, std::size_t size) {
  return ::write(kStandardOutput, data, size);
}
// A terminal gets the console's small calls too: it costs nothing, and the
// console path then runs wherever the tests run on a terminal.
bool is_console(int descriptor) { return isatty(descriptor) != 0; }
#if defined(__wasi__)
// WebAssembly under WASI: the host owns the process's streams and WASI has
// no signals, so there is nothing to block: a write to a pipe whose reader
// has gone is the host's to fail, and a failed write is lost like any
// other. Text is bytes, as on POSIX.
void set_stream_modes() {}
#else
void set_stream_modes() {
  // A write into a pipe whose reader has gone is a failed write like any
  // other: lost, and the dialogue goes on to the end of its input. Blocking
  // SIGPIPE makes it fail with EPIPE instead of ending the process; no
  // handler is installed.
  sigset_t broken_pipe;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  sigprocmask(SIG_BLOCK, &broken_pipe, nullptr);
}
#endif
#endif

// ---- The dialogue's source and sink -----------------------------------------
struct StandardStreams {
  InputStream input;
  OutputStream output;
  ConsoleOutput* pending_output;
};

void write_standard_output(void* streams, const unsigned char* data, std::size_t size) {
  write_stream(static_cast<StandardStreams*>(streams)->output, data, size);  // a failed write is lost
}

// The only place the program can wait, so the output goes out first: the
// prompt stands on screen while the user types.
std::ptrdiff_t read_standard_input(void* context, unsigned char* buffer, std::size_t capacity) {
  auto& streams = *static_cast<StandardStreams*>(context);
  flush_output(*streams.pending_output);
  return read_stream(streams.input, buffer, capacity);
}

}  // namespace

int run_console_dialogue() {
  set_stream_modes();
  StandardStreams streams{
      standard_input_stream(raw_read, is_console, kInputBlock),
      standard_output_stream(raw_write, is_console, kOutputBlock, line_end_buffer, kLineEndCapacity),
      nullptr};
  ConsoleOutput output = make_console_output({write_standard_output, &streams}, output_buffer, kOutputBlock);
  streams.pending_output = &output;
  ConsoleInput input = make_console_input({read_standard_input, &streams}, input_buffer, kInputBlock);
  return run_dialogue(input, output);
}

}  // namespace tradecalc
