// The calls on the standard streams: how big each may be by the kind of
// stream, and that short, interrupted, not-yet-ready and failed calls neither
// repeat nor lose a byte, with and without the CR LF line ends that Windows
// gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

#include "dialogue/stream_calls.h"
#include "tests/guarded_buffer.h"

namespace tradecalc {
namespace {

// ---- Which calls a stream of each kind gets -----------------------------------

struct CallLimitCase {
  bool is_console;
  std::size_t block;
  std::size_t limit;
};

TEST(CallLimit, ConsolesGetSmallCallsPipesAndFilesTheWholeBlock) {
  const CallLimitCase cases[] = {
      // The program's 64 KiB blocks: a console read or write of that size
      // can fail on Windows 7 and earlier.
      {true, 64 * 1024, kConsoleCallLimit},
      {false, 64 * 1024, 64 * 1024},
      // A block already below the limit stays whole.
      {true, 100, 100},
      {true, kConsoleCallLimit, kConsoleCallLimit},
  };
  for (const CallLimitCase& c : cases) {
    EXPECT_EQ(call_limit(c.is_console, c.block), c.limit) << "console " << c.is_console << ", block " << c.block;
  }
  // The limit is what the console's shared 64 KB heap allows with room to spare.
  static_assert(kConsoleCallLimit <= 32 * 1024);
}

// Which descriptors the wiring asks about, and which of them are consoles.
struct ConsoleQuestions {
  bool input_is_console = false;
  bool output_is_console = false;
  std::vector<int> asked;
};
ConsoleQuestions questions;

bool fake_is_console(int descriptor) {
  questions.asked.push_back(descriptor);
  return descriptor == kStandardInput ? questions.input_is_console : questions.output_is_console;
}

std::ptrdiff_t no_read(unsigned char*, std::size_t) { return 0; }
std::ptrdiff_t no_write(const unsigned char*, std::size_t) { return 0; }

// Each stream's limit comes from what that stream is, asked of its own
// descriptor: with both ends on a console, taking one from the other would
// pass, so the rows put the two kinds apart. A file piped into a program
// whose output is a console ("type trades.txt | tradecalc") must still get
// small console writes; a console's input with output to a file, small reads.
TEST(CallLimit, EachStreamsLimitComesFromThatStream) {
  constexpr std::size_t kBlock = 64 * 1024;
  struct Case {
    bool input_is_console, output_is_console;
    std::size_t input_limit, output_limit;
  } const cases[] = {
      {false, false, kBlock, kBlock},
      {false, true, kBlock, kConsoleCallLimit},
      {true, false, kConsoleCallLimit, kBlock},
      {true, true, kConsoleCallLimit, kConsoleCallLimit},
  };
  unsigned char line_ends[4];
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input console " << c.input_is_console << ", output console "
                                    << c.output_is_console);
    questions = {c.input_is_console, c.output_is_console, {}};
    const InputStream input = standard_input_stream(no_read, fake_is_console, kBlock);
    EXPECT_EQ(questions.asked, std::vector<int>{kStandardInput});
    questions.asked.clear();
    const OutputStream output = standard_output_stream(no_write, fake_is_console, kBlock, line_ends, sizeof line_ends);
    EXPECT_EQ(questions.asked, std::vector<int>{kStandardOutput});
    EXPECT_EQ(input.call_limit, c.input_limit);
    EXPECT_EQ(output.call_limit, c.output_limit);
    // Each waits on its own descriptor, in its own direction (the tests
    // below), with the system's wait.
    EXPECT_EQ(input.descriptor, kStandardInput);
    EXPECT_EQ(output.descriptor, kStandardOutput);
    EXPECT_EQ(input.wait, &wait_until_ready);
    EXPECT_EQ(output.wait, &wait_until_ready);
    EXPECT_EQ(output.line_end_buffer, line_ends);
    EXPECT_EQ(output.line_end_capacity, sizeof line_ends);
  }
}

// ---- A stream that takes or gives a few bytes at a time -------------------------

// The raw calls have no context argument, as the system's do not, so the
// fake stream behind them lives here and is reset by the fixture.
struct FakeStream {
  std::string written;
  std::string unread;
  std::vector<std::size_t> asked;  // the size of every call
  std::vector<std::size_t> takes;  // how much each call moves at most, cycled
  std::size_t call = 0;
  int interrupt_every = 0;  // every n-th call fails with EINTR
  std::size_t fail_after = SIZE_MAX;  // bytes written, then every write fails with EIO
  bool reads_fail = false;           // every read fails with EIO
  std::size_t zero_write = 0;        // this call (counted from 1) of a write moves nothing
  // Non-blocking: a call finds the stream not ready (EAGAIN) unless a wait
  // came after the last call that moved bytes or reported the end.
  bool non_blocking = false;
  bool ready = false;
  bool wait_fails = false;
  int calls_not_ready = 0;                // in a row, without a wait between
  std::vector<std::pair<int, bool>> waits;  // descriptor and direction of every wait
};
FakeStream fake;

bool fake_wait(int descriptor, bool writing) {
  fake.waits.emplace_back(descriptor, writing);
  fake.ready = true;
  fake.calls_not_ready = 0;
  return !fake.wait_fails;
}

bool next_call_fails() {
  ++fake.call;
  if (fake.interrupt_every > 0 && fake.call % static_cast<std::size_t>(fake.interrupt_every) == 0) {
    errno = EINTR;
    return true;
  }
  if (fake.non_blocking) {
    if (!fake.ready) {
      // A caller that tries again without waiting would spin; a few tries
      // in a row end in a hard error, so that the test fails, not hangs.
      errno = ++fake.calls_not_ready > 3 ? EIO : EAGAIN;
      return true;
    }
    fake.ready = false;
  }
  return false;
}

std::size_t next_take(std::size_t size) {
  const std::size_t take = fake.takes.empty() ? size : fake.takes[fake.call % fake.takes.size()];
  return std::min(size, take);
}

std::ptrdiff_t fake_write(const unsigned char* data, std::size_t size) {
  fake.asked.push_back(size);
  if (next_call_fails()) return -1;
  if (fake.call == fake.zero_write) return 0;
  if (fake.written.size() >= fake.fail_after) {
    errno = EIO;
    return -1;
  }
  const std::size_t count = std::min(next_take(size), fake.fail_after - fake.written.size());
  fake.written.append(reinterpret_cast<const char*>(data), count);
  return static_cast<std::ptrdiff_t>(count);
}

std::ptrdiff_t fake_read(unsigned char* buffer, std::size_t size) {
  fake.asked.push_back(size);
  if (next_call_fails()) return -1;
  if (fake.reads_fail) {
    errno = EIO;
    return -1;
  }
  const std::size_t count = std::min(next_take(size), fake.unread.size());
  std::memcpy(buffer, fake.unread.data(), count);
  fake.unread.erase(0, count);
  return static_cast<std::ptrdiff_t>(count);
}

class StreamCalls : public testing::Test {
 protected:
  void SetUp() override { fake = FakeStream{}; }

  // Writes `text` through a stream with CR LF line ends made in a line-end
  // buffer of `line_end_capacity` bytes, or none when it is 0. Guard bytes
  // follow the buffer: a pair begun in its last byte would spill into them.
  static bool write(std::string_view text, std::size_t limit, std::size_t line_end_capacity) {
    test::GuardedBuffer line_ends(line_end_capacity, 2);
    const OutputStream stream{fake_write, limit, line_end_capacity ? line_ends.data() : nullptr,
                              line_end_capacity, fake_wait, kStandardOutput};
    const bool written = write_stream(stream, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    EXPECT_TRUE(line_ends.guard_intact()) << "wrote past the line-end buffer of " << line_end_capacity << " bytes";
    return written;
  }

  // Everything `stream` reads until the end of the input or a failure (-1
  // in `status`).
  static std::string read_all(const InputStream& stream, std::size_t capacity, std::ptrdiff_t& status) {
    std::vector<unsigned char> buffer(capacity);
    std::string got;
    while ((status = read_stream(stream, buffer.data(), capacity)) > 0) {
      got.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(status));
    }
    return got;
  }

  static std::size_t largest_call() {
    return fake.asked.empty() ? 0 : *std::max_element(fake.asked.begin(), fake.asked.end());
  }
};

std::string with_crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Line feeds at the start and end, doubled, and between GBK bytes.
const std::string kLines = std::string("\nprompt: \xc9\xcf\xba\xa3\n\n7.04,7.25,1000\nx") + "\n";

TEST_F(StreamCalls, ShortWritesResumeAtTheNextByteWithLineEndsTranslated) {
  // The translated bytes are what is counted, so a write that stops between
  // the CR and the LF of a pair, or after any other byte, resumes exactly
  // there. Line-end buffers from the smallest (one pair) up, so that pairs
  // fall on every edge of it.
  const std::size_t capacities[] = {2, 3, 4, 5, 7, 64};
  for (std::size_t capacity : capacities) {
    SetUp();
    fake.takes = {1, 2, 3, 1, 5};
    ASSERT_TRUE(write(kLines, 4, capacity)) << "line-end buffer " << capacity;
    EXPECT_EQ(fake.written, with_crlf(kLines)) << "line-end buffer " << capacity;
    EXPECT_LE(largest_call(), 4u);
  }
}

TEST_F(StreamCalls, WithoutLineEndsTheBytesGoOutAsTheyAre) {
  fake.takes = {3, 1};
  ASSERT_TRUE(write(kLines, 64, 0));
  EXPECT_EQ(fake.written, kLines);
}

TEST_F(StreamCalls, InterruptedWritesAreRetriedWithoutRepeatingBytes) {
  fake.takes = {2};
  fake.interrupt_every = 3;
  ASSERT_TRUE(write(kLines, 64, 8));
  EXPECT_EQ(fake.written, with_crlf(kLines));
}

TEST_F(StreamCalls, ABlockGoesToAConsoleInCallsBelowTheLimitAndToAPipeInOne) {
  const std::string block(64 * 1024, 'a');
  ASSERT_TRUE(write(block, call_limit(true, block.size()), 0));
  EXPECT_EQ(fake.written, block);
  EXPECT_EQ(fake.asked, std::vector<std::size_t>(4, kConsoleCallLimit));

  SetUp();
  ASSERT_TRUE(write(block, call_limit(false, block.size()), 2 * block.size()));
  EXPECT_EQ(fake.written, block);
  EXPECT_EQ(fake.asked, std::vector<std::size_t>{block.size()});
}

TEST_F(StreamCalls, AFailedWriteStopsAndTheRestIsLost) {
  fake.fail_after = 5;
  EXPECT_FALSE(write(kLines, 64, 8));
  EXPECT_EQ(fake.written, with_crlf(kLines).substr(0, 5));
  // One failed call, not a retry loop: it ends the write.
  EXPECT_EQ(fake.asked.size(), 2u);
}

TEST_F(StreamCalls, AReadAsksForNoMoreThanTheLimitAndRetriesInterruptions) {
  fake.unread = "1\n7.04,7.25,1000\n";
  // The input comes a few bytes per call, so that interruptions fall between
  // its pieces: a read that gave up on EINTR would end the input early.
  fake.takes = {4};
  fake.interrupt_every = 2;
  std::vector<unsigned char> buffer(64 * 1024);
  const InputStream console{fake_read, call_limit(true, buffer.size())};
  std::string got;
  for (std::ptrdiff_t count; (count = read_stream(console, buffer.data(), buffer.size())) > 0;) {
    got.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(count));
  }
  EXPECT_EQ(got, "1\n7.04,7.25,1000\n");
  EXPECT_EQ(largest_call(), kConsoleCallLimit);
}

// A pipe's limit is a whole block, but a read into a smaller buffer asks for
// no more than the buffer holds. Pins the smaller of the two as the size of
// the call: the bytes past the buffer's capacity are guard bytes, which no
// read may reach.
TEST_F(StreamCalls, AReadAsksForNoMoreThanTheBufferHolds) {
  const std::string input = "1\n7.04,7.25,1000\n2\n7.04,7.25,1000\n";
  fake.unread = input;
  constexpr std::size_t kCapacity = 5;
  test::GuardedBuffer buffer(kCapacity, input.size());
  const InputStream pipe{fake_read, call_limit(false, 64 * 1024)};
  std::string got;
  for (std::ptrdiff_t count; (count = read_stream(pipe, buffer.data(), kCapacity)) > 0;) {
    got.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(count));
  }
  EXPECT_EQ(got, input);
  EXPECT_EQ(largest_call(), kCapacity);
  EXPECT_TRUE(buffer.guard_intact());
}

TEST_F(StreamCalls, AFailedReadIsReportedAsMinusOne) {
  fake.reads_fail = true;
  unsigned char buffer[16];
  const InputStream pipe{fake_read, sizeof buffer};
  EXPECT_EQ(read_stream(pipe, buffer, sizeof buffer), -1);
}

// ---- A write that moves nothing ------------------------------------------------

// A write call that returns 0 for bytes it was given took nothing and would
// take nothing again: it is a failed write, whose bytes are lost, not a short
// one to resume (that would spin for ever). The fake takes bytes again at the
// next call, so a retry would show as bytes written and a second call. Rows
// with the 0 at the first call and later, with and without line ends.
TEST_F(StreamCalls, AWriteThatMovesNothingFailsAndIsNotRetried) {
  struct Case {
    std::size_t limit, line_end_capacity, zero_call;
  } const cases[] = {
      {64, 0, 1},
      {64, 8, 1},
      {4, 0, 3},
      {4, 5, 3},  // CR LF made: the counts are of translated bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", line ends " << c.line_end_capacity
                                    << ", nothing moved at call " << c.zero_call);
    SetUp();
    fake.zero_write = c.zero_call;
    EXPECT_FALSE(write(kLines, c.limit, c.line_end_capacity));
    // Every call before it moved all it was asked to.
    ASSERT_EQ(fake.asked.size(), c.zero_call);
    std::size_t before = 0;
    for (std::size_t i = 0; i + 1 < c.zero_call; ++i) before += fake.asked[i];
    const std::string expected = c.line_end_capacity ? with_crlf(kLines) : kLines;
    EXPECT_EQ(fake.written, expected.substr(0, before));
    EXPECT_TRUE(fake.waits.empty()) << "a write that moved nothing is no stream that is not ready";
    // The stream is not given up: the next text goes out whole.
    fake.written.clear();
    EXPECT_TRUE(write("next\n", c.limit, c.line_end_capacity));
    EXPECT_EQ(fake.written, c.line_end_capacity ? "next\r\n" : "next\n");
  }
}

// ---- A stream left non-blocking --------------------------------------------------

// Another program on the same terminal or pipe can leave a standard stream
// non-blocking. Then a call that finds nothing typed yet, or no room in the
// pipe, fails with EAGAIN: that is a reason to wait on that stream, in that
// direction, and call again, never a failure, never a spin. Here every call
// finds the stream not ready until it is waited for.
TEST_F(StreamCalls, ANonBlockingReadWaitsForInput) {
  fake.unread = "1\n7.04,7.25,1000\n";
  fake.takes = {5};
  fake.non_blocking = true;
  fake.interrupt_every = 4;  // an interruption between waits changes nothing
  const InputStream console{fake_read, 64, fake_wait, kStandardInput};
  std::ptrdiff_t status = 0;
  EXPECT_EQ(read_all(console, 64, status), "1\n7.04,7.25,1000\n");
  EXPECT_EQ(status, 0) << "the end of the input, not a failure";
  ASSERT_FALSE(fake.waits.empty());
  for (const auto& [descriptor, writing] : fake.waits) {
    EXPECT_EQ(descriptor, kStandardInput);
    EXPECT_FALSE(writing) << "waited to write standard input";
  }
}

TEST_F(StreamCalls, ANonBlockingWriteWaitsForRoomWithoutLosingOrRepeatingBytes) {
  for (const std::size_t line_end_capacity : {std::size_t{0}, std::size_t{5}}) {
    SetUp();
    fake.takes = {3, 1, 2};
    fake.non_blocking = true;
    ASSERT_TRUE(write(kLines, 4, line_end_capacity)) << "line ends " << line_end_capacity;
    EXPECT_EQ(fake.written, line_end_capacity ? with_crlf(kLines) : kLines);
    ASSERT_FALSE(fake.waits.empty());
    for (const auto& [descriptor, writing] : fake.waits) {
      EXPECT_EQ(descriptor, kStandardOutput);
      EXPECT_TRUE(writing) << "waited to read standard output";
    }
  }
}

// When waiting itself fails, the call fails once: no retry without a wait.
TEST_F(StreamCalls, AFailedWaitFailsTheCall) {
  fake.non_blocking = true;
  fake.wait_fails = true;
  fake.unread = "1\n";
  const InputStream console{fake_read, 64, fake_wait, kStandardInput};
  std::ptrdiff_t status = 0;
  EXPECT_EQ(read_all(console, 64, status), "");
  EXPECT_EQ(status, -1);
  EXPECT_EQ(fake.asked.size(), 1u);

  SetUp();
  fake.non_blocking = true;
  fake.wait_fails = true;
  EXPECT_FALSE(write(kLines, 64, 0));
  EXPECT_EQ(fake.asked.size(), 1u);
  EXPECT_EQ(fake.written, "");
}

#if !defined(_WIN32)
// The system's own wait, on a real pipe left non-blocking: the first read
// finds it empty (EAGAIN) and must wait until the writer, 50 ms later, has
// written; then until it closes. The raw call reads the pipe as the console
// reads standard input.
int pipe_ends[2] = {-1, -1};
std::ptrdiff_t read_pipe(unsigned char* buffer, std::size_t size) { return ::read(pipe_ends[0], buffer, size); }

TEST(SystemWait, AReadOfANonBlockingPipeWaitsForTheWriter) {
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(fcntl(pipe_ends[0], F_SETFL, fcntl(pipe_ends[0], F_GETFL) | O_NONBLOCK), 0);
  std::thread writer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::write(pipe_ends[1], "1\n", 2), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    close(pipe_ends[1]);
  });
  const InputStream stream{read_pipe, 64, wait_until_ready, pipe_ends[0]};
  unsigned char buffer[64];
  const std::ptrdiff_t first = read_stream(stream, buffer, sizeof buffer);
  const std::ptrdiff_t second = read_stream(stream, buffer + 2, sizeof buffer - 2);
  writer.join();
  close(pipe_ends[0]);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 2), "1\n");
  EXPECT_EQ(second, 0) << "the writer closed the pipe: the end of the input";
}
#endif

}  // namespace
}  // namespace tradecalc
