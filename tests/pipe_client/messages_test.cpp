// Messages in both directions: line framing of what arrives, and what sending writes or refuses.
#include <set>

#include "tessock_fixture.h"

namespace {

TEST_F(TessockTest, MessagesTravelBothWays) {
  PipeServerConnection connection = StartAndAccept();
  EXPECT_EQ(LogRecorder::Instance().SortedLines(), (std::vector<LogLine>{kStarted, kConnected}));

  ASSERT_TRUE(connection.Send("from the app\n"));
  EXPECT_EQ(Dequeue(), "from the app");

  EXPECT_EQ(Api().SendMessage("abc", 3), 1);
  EXPECT_EQ(connection.ReadBytes(4, 10s), "abc\n");
}

struct FramingCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> messages;
};

class Framing : public TessockTest, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(Framing, BytesBecomeMessages) {
  PipeServerConnection connection = StartAndAccept();
  // A closing message marks the end of what the case's bytes produced.
  ASSERT_TRUE(connection.Send(GetParam().bytes + "end\n"));
  std::vector<std::string> received;
  for (std::optional<std::string> message = Dequeue(); message && *message != "end";
       message = Dequeue()) {
    received.push_back(*message);
  }
  EXPECT_EQ(received, GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Framing,
    ::testing::Values(FramingCase{"CarriageReturnBeforeLineFeedRemoved", "a\r\nb\n\n", {"a", "b"}},
                      FramingCase{"CarriageReturnElsewhereKept", "a\rb\n", {"a\rb"}},
                      FramingCase{"OnlyOneCarriageReturnRemoved", "a\r\r\n", {"a\r"}},
                      FramingCase{"CarriageReturnLineFeedAloneGivesNothing", "\r\n", {}},
                      FramingCase{
                          "ZeroBytesKept", std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
                      FramingCase{"LineAcrossSeveralReadsJoined",
                                  std::string(10000, 'x') + "\n",
                                  {std::string(10000, 'x')}},
                      FramingCase{"CarriageReturnEndingOneReadRemoved",
                                  std::string(4095, 'y') + "\r\n",
                                  {std::string(4095, 'y')}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TessockTest, BrokenConnectionDropsPartialLineAndReconnectsAtOnce) {
  PipeServerConnection first = StartAndAccept();
  ASSERT_TRUE(first.Send("whole\npart"));
  EXPECT_EQ(Dequeue(), "whole");
  first.Close();

  // How soon it comes is measured in bench/pipe_client (Reconnect).
  PipeServerConnection second = Server().Accept(10s);
  ASSERT_TRUE(second.IsOpen());
  ASSERT_TRUE(second.Send("next\n"));
  EXPECT_EQ(Dequeue(), "next");
  EXPECT_EQ(LogRecorder::Instance().Count(kDisconnected), 1);
  EXPECT_EQ(LogRecorder::Instance().Count(kConnected), 2);
}

TEST_F(TessockTest, ConcurrentSendersNeverInterleave) {
  PipeServerConnection connection = StartAndAccept();
  constexpr int kSenders = 4;
  constexpr int kMessagesEach = 25;
  // Larger than the socket's buffer, so that writes wait for the server and overlap.
  constexpr size_t kBodyBytes = 200000;
  std::vector<std::thread> senders;
  std::atomic<int> failures{0};
  for (int sender = 0; sender < kSenders; ++sender) {
    senders.emplace_back([&, sender] {
      for (int i = 0; i < kMessagesEach; ++i) {
        const std::string message = std::to_string(sender) + ":" + std::to_string(i) + ":" +
                                    std::string(kBodyBytes, 'a' + sender);
        if (Api().SendMessage(message.data(), static_cast<int32_t>(message.size())) != 1)
          ++failures;
      }
    });
  }
  std::set<std::string> seen;
  for (int n = 0; n < kSenders * kMessagesEach; ++n) {
    std::optional<std::string> line = connection.ReadLine(30s);
    ASSERT_TRUE(line);
    const size_t first = line->find(':');
    const size_t second = line->find(':', first + 1);
    ASSERT_NE(second, std::string::npos);
    const char fill = static_cast<char>('a' + std::stoi(line->substr(0, first)));
    EXPECT_EQ(line->substr(second + 1), std::string(kBodyBytes, fill));
    seen.insert(line->substr(0, second));
  }
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(seen.size(), static_cast<size_t>(kSenders * kMessagesEach));
}

struct RefusedSend {
  const char* name;
  const char* data;
  int32_t length;
  bool connected;
};

class SendRefusals : public TessockTest, public ::testing::WithParamInterface<RefusedSend> {};

TEST_P(SendRefusals, RefusedWithoutWritingOrLogging) {
  const RefusedSend& c = GetParam();
  PipeServerConnection connection;
  if (c.connected) {
    connection = StartAndAccept();
  } else {
    RemoveServer();
    ASSERT_EQ(Api().StartClient(kPipeName), 1);
  }
  EXPECT_EQ(Api().SendMessage(c.data, c.length), 0);
  EXPECT_EQ(LogRecorder::Instance().Count(kWriteFailed), 0);
  if (c.connected) {
    // Nothing went out before the next message.
    ASSERT_EQ(Api().SendMessage("next", 4), 1);
    EXPECT_EQ(connection.ReadLine(10s), "next");
  }
}

INSTANTIATE_TEST_SUITE_P(Sending, SendRefusals,
                         ::testing::Values(RefusedSend{"ZeroLength", "abc", 0, true},
                                           RefusedSend{"NegativeLength", "abc", -1, true},
                                           RefusedSend{"NullData", nullptr, 3, true},
                                           RefusedSend{"NotConnected", "abc", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
