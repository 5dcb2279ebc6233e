// The calls on the standard streams: how big each may be by the kind of
// stream, and that short, interrupted and failed calls neither repeat nor
// lose a byte, with and without the CR LF line ends that Windows gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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
};
FakeStream fake;

bool next_call_fails() {
  ++fake.call;
  if (fake.interrupt_every > 0 && fake.call % static_cast<std::size_t>(fake.interrupt_every) == 0) {
    errno = EINTR;
    return true;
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
                              line_end_capacity};
    const bool written = write_stream(stream, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    EXPECT_TRUE(line_ends.guard_intact()) << "wrote past the line-end buffer of " << line_end_capacity << " bytes";
    return written;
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

}  // namespace
}  // namespace tradecalc
