// The bounded inbound queue and the caller-buffer contract of TSK_TryDequeueMessage.
#include "tessock_fixture.h"

namespace {

std::string NumberedLines(const std::string& prefix, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += prefix + std::to_string(i) + "\n";
  return bytes;
}

// Sends the lines and closes; the disconnect line is logged once every line is queued.
void DeliverAndClose(PipeServerConnection& connection, const std::string& lines, int disconnects) {
  ASSERT_TRUE(connection.Send(lines));
  connection.Close();
  ASSERT_TRUE(LogRecorder::Instance().WaitFor(kDisconnected, disconnects));
}

TEST_F(TessockTest, FullQueueDropsOldestWithOneWarningUntilFoundEmpty) {
  PipeServerConnection first = StartAndAccept();
  DeliverAndClose(first, NumberedLines("m", 4100), 1);
  EXPECT_EQ(LogRecorder::Instance().Count(kQueueFull), 1);
  for (int i = 4; i < 4100; ++i) ASSERT_EQ(Dequeue(), "m" + std::to_string(i));
  EXPECT_EQ(PeekLength(), 0);  // found empty: the warning is re-armed

  PipeServerConnection second = Server().Accept(10s);
  DeliverAndClose(second, NumberedLines("n", 4097), 2);
  EXPECT_EQ(LogRecorder::Instance().Count(kQueueFull), 2);
  for (int i = 1; i < 4097; ++i) ASSERT_EQ(Dequeue(), "n" + std::to_string(i));
  EXPECT_EQ(PeekLength(), 0);
}

struct DequeueCase {
  const char* name;
  bool messageQueued;  // "hello"
  bool withBuffer;
  int32_t capacity;
  bool withLength;
  int32_t result;
  int32_t length;  // kUntouched: not written
  bool taken;
};

constexpr int32_t kUntouched = -7;

class DequeueContract : public TessockTest, public ::testing::WithParamInterface<DequeueCase> {};

TEST_P(DequeueContract, ResultLengthAndBuffer) {
  const DequeueCase& c = GetParam();
  PipeServerConnection connection = StartAndAccept();
  if (c.messageQueued) {
    ASSERT_TRUE(connection.Send("hello\n"));
    ASSERT_TRUE(WaitUntil([&] { return PeekLength() == 5; }));
  }
  std::string buffer(16, '#');
  int32_t length = kUntouched;
  EXPECT_EQ(Api().TryDequeueMessage(c.withBuffer ? buffer.data() : nullptr, c.capacity,
                                    c.withLength ? &length : nullptr),
            c.result);
  EXPECT_EQ(length, c.length);
  // Copied without a terminating zero.
  EXPECT_EQ(buffer, c.result == 1 ? "hello###########" : std::string(16, '#'));
  EXPECT_EQ(PeekLength(), c.messageQueued && !c.taken ? 5 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Dequeuing, DequeueContract,
    ::testing::Values(DequeueCase{"NullBuffer", true, false, 16, true, 0, kUntouched, false},
                      DequeueCase{"NullLength", true, true, 16, false, 0, kUntouched, false},
                      DequeueCase{"ZeroCapacity", true, true, 0, true, 0, kUntouched, false},
                      DequeueCase{"NegativeCapacity", true, true, -1, true, 0, kUntouched, false},
                      DequeueCase{"EmptyQueue", false, true, 16, true, 0, 0, false},
                      DequeueCase{"TooSmallKeepsMessage", true, true, 4, true, 0, 5, false},
                      DequeueCase{"ExactFit", true, true, 5, true, 1, 5, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
