// Starting, stopping and the back-off between failed attempts.
#include <cstring>

#include "tessock_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Failed attempts are silent, so the schedule shows in when a server that appears between two
// attempts gets the connection: attempts follow at 0, 100, 300, 700, 1500, 3100, 5100, 7100 ms.
struct BackoffCase {
  const char* name;
  milliseconds previousAttempt;
  milliseconds expectedAttempt;
};

class Backoff : public TessockTest, public ::testing::WithParamInterface<BackoffCase> {};

TEST_P(Backoff, ServerAppearingBetweenAttemptsIsFoundAtTheNextOne) {
  const BackoffCase& c = GetParam();
  const milliseconds gap = c.expectedAttempt - c.previousAttempt;
  RemoveServer();
  const Clock::time_point started = Clock::now();
  ASSERT_EQ(Api().StartClient(kPipeName), 1);

  std::this_thread::sleep_until(started + c.previousAttempt + gap / 2);
  StartServer();
  PipeServerConnection connection = Server().Accept(10s);
  const auto connectedAfter = std::chrono::duration_cast<milliseconds>(Clock::now() - started);

  ASSERT_TRUE(connection.IsOpen());
  EXPECT_GE(connectedAfter, c.expectedAttempt - gap / 4);
  EXPECT_LE(connectedAfter, c.expectedAttempt + gap / 2);
  EXPECT_TRUE(LogRecorder::Instance().WaitFor(kConnected));
  EXPECT_EQ(LogRecorder::Instance().SortedLines(), (std::vector<LogLine>{kStarted, kConnected}));
}

INSTANTIATE_TEST_SUITE_P(Connecting, Backoff,
                         ::testing::Values(BackoffCase{"After100", 0ms, 100ms},
                                           BackoffCase{"After200", 100ms, 300ms},
                                           BackoffCase{"After400", 300ms, 700ms},
                                           BackoffCase{"After800", 700ms, 1500ms},
                                           BackoffCase{"After1600", 1500ms, 3100ms},
                                           BackoffCase{"CappedAt2000", 3100ms, 5100ms},
                                           BackoffCase{"StaysAt2000", 5100ms, 7100ms}),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that accepts and drops at once: each such connection counts as a failed attempt, so the
// pauses grow as after failed opens; one that brought a line is followed at once and resets them.
TEST_F(TessockTest, ConnectionsThatDeliverNothingBackOff) {
  ASSERT_EQ(Api().StartClient(kPipeName), 1);
  std::vector<Clock::time_point> accepted;
  auto acceptAndClose = [&](const char* line) {
    PipeServerConnection connection = Server().Accept(10s);
    ASSERT_TRUE(connection.IsOpen());
    accepted.push_back(Clock::now());
    if (line != nullptr) {
      ASSERT_TRUE(connection.Send(line));
      ASSERT_EQ(Dequeue(), std::string(line, std::strlen(line) - 1));
    }
  };
  for (int i = 0; i < 4; ++i) acceptAndClose(nullptr);
  acceptAndClose("hello\n");
  for (int i = 0; i < 2; ++i) acceptAndClose(nullptr);
  ASSERT_EQ(accepted.size(), 7u);

  auto gap = [&](size_t i) {
    return std::chrono::duration_cast<milliseconds>(accepted[i] - accepted[i - 1]);
  };
  // 100, 200, 400 and 800 ms after the four empty connections, at once after the one with a line,
  // then 100 ms again.
  EXPECT_GE(gap(1), 75ms);
  EXPECT_GE(gap(2), 175ms);
  EXPECT_GE(gap(3), 375ms);
  EXPECT_GE(gap(4), 775ms);
  EXPECT_LT(gap(5), 400ms);
  EXPECT_GE(gap(6), 75ms);
  EXPECT_LT(gap(6), 400ms);
  EXPECT_TRUE(LogRecorder::Instance().WaitFor(kConnected, 7));
}

TEST_F(TessockTest, StopDuringBackoffReturnsPromptly) {
  RemoveServer();
  const Clock::time_point started = Clock::now();
  ASSERT_EQ(Api().StartClient(kPipeName), 1);
  EXPECT_EQ(Api().IsRunning(), 1);
  EXPECT_EQ(Api().IsConnected(), 0);
  // Inside the 800 ms pause that runs from 700 to 1500 ms.
  std::this_thread::sleep_until(started + 1000ms);

  Api().StopClient();
  // The pause is waited in steps that notice the stop, so Stop returns before the pause would end.
  EXPECT_LT(Clock::now(), started + 1500ms);
  EXPECT_EQ(Api().IsRunning(), 0);
  EXPECT_EQ(LogRecorder::Instance().Count(kStopped), 1);
}

TEST_F(TessockTest, StopEndsPendingReadClosesPipeAndDropsQueue) {
  PipeServerConnection connection = StartAndAccept();
  ASSERT_TRUE(connection.Send("queued\n"));
  ASSERT_TRUE(WaitUntil([&] { return PeekLength() == 6; }));

  // The client thread is waiting in its read; the server sends nothing more.
  ReturnsWithin(10s, [this] { Api().StopClient(); });
  EXPECT_TRUE(connection.WaitForClientClose(10s));
  EXPECT_EQ(Api().IsRunning(), 0);
  EXPECT_EQ(Api().IsConnected(), 0);
  EXPECT_EQ(PeekLength(), 0);
  EXPECT_EQ(LogRecorder::Instance().Count(kStopped), 1);
  EXPECT_EQ(LogRecorder::Instance().Count(kDisconnected), 0);

  Api().StopClient();
  EXPECT_EQ(LogRecorder::Instance().Count(kStopped), 1);

  // A later Start runs a new client thread.
  PipeServerConnection again = StartAndAccept();
  ASSERT_TRUE(again.Send("again\n"));
  EXPECT_EQ(Dequeue(), "again");
}

struct StartCase {
  const char* name;
  const char* pipeName;
  bool runningBefore;
  int32_t result;
  std::vector<LogLine> logged;  // by this Start
};

class StartCalls : public TessockTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartCalls, ResultLogAndRunningClient) {
  const StartCase& c = GetParam();
  PipeServerConnection first;
  if (c.runningBefore) first = StartAndAccept();
  const size_t linesBefore = LogRecorder::Instance().Lines().size();

  EXPECT_EQ(Api().StartClient(c.pipeName), c.result);
  const std::vector<LogLine> lines = LogRecorder::Instance().Lines();
  EXPECT_EQ(std::vector<LogLine>(lines.begin() + static_cast<long>(linesBefore), lines.end()),
            c.logged);
  EXPECT_EQ(Api().IsRunning(), c.runningBefore ? 1 : 0);

  if (c.runningBefore) {
    // The first connection carries on, and no second client thread connects.
    ASSERT_TRUE(first.Send("first\n"));
    EXPECT_EQ(Dequeue(), "first");
    EXPECT_FALSE(Server().Accept(300ms).IsOpen());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starting, StartCalls,
    ::testing::Values(StartCase{"NullName", nullptr, false, 0, {}},
                      StartCase{"EmptyName", "", false, 0, {kEmptyName}},
                      StartCase{"SameNameWhileRunning", kPipeName, true, 1, {}},
                      StartCase{"OtherNameWhileRunning", "another", true, 0, {kOtherName}}),
    [](const auto& info) { return std::string(info.param.name); });

// The client thread can be held inside the log callback while it reports its connection; a Stop
// then waits in its join, and a Start arriving meanwhile must wait for that Stop to finish.
std::mutex gateMutex;
std::condition_variable gateChanged;
bool gateEntered = false;
bool gateOpen = false;

void HoldOnConnected(int32_t level, const char* text) {
  LogRecorder::Callback(level, text);
  if (LogLine{level, text} != kConnected) return;
  std::unique_lock lock(gateMutex);
  if (gateOpen) return;
  gateEntered = true;
  gateChanged.notify_all();
  gateChanged.wait_for(lock, 20s, [] { return gateOpen; });
}

TEST_F(TessockTest, StartWhileStopIsJoiningWaitsForTheStop) {
  Api().SetLogCallback(&HoldOnConnected);
  ASSERT_EQ(Api().StartClient(kPipeName), 1);
  PipeServerConnection first = Server().Accept(10s);
  {
    std::unique_lock lock(gateMutex);
    ASSERT_TRUE(gateChanged.wait_for(lock, 10s, [] { return gateEntered; }));
  }

  std::thread stopper([this] { Api().StopClient(); });
  // Nothing shows that the Stop has reached its join; give it the time to.
  std::this_thread::sleep_for(200ms);
  std::atomic<bool> startReturned{false};
  std::atomic<int32_t> startResult{-1};
  std::thread starter([&] {
    startResult = Api().StartClient(kPipeName);
    startReturned = true;
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(startReturned);

  {
    std::lock_guard lock(gateMutex);
    gateOpen = true;
  }
  gateChanged.notify_all();
  stopper.join();
  starter.join();

  EXPECT_EQ(startResult, 1);
  EXPECT_EQ(Api().IsRunning(), 1);
  EXPECT_TRUE(Server().Accept(10s).IsOpen());
  EXPECT_EQ(LogRecorder::Instance().Count(kStopped), 1);
  EXPECT_EQ(LogRecorder::Instance().Count(kStarted), 2);
}

// A host whose log callback stops the client, against the rules, must not bring the process down.
void (*stopClient)() = nullptr;

void StopOnConnected(int32_t level, const char* text) {
  LogRecorder::Callback(level, text);
  if (LogLine{level, text} == kConnected) stopClient();
}

TEST_F(TessockTest, StopFromTheClientThreadIsRefused) {
  stopClient = Api().StopClient;
  Api().SetLogCallback(&StopOnConnected);
  PipeServerConnection connection = StartAndAccept();
  EXPECT_EQ(Api().IsRunning(), 1);
  ASSERT_TRUE(connection.Send("still running\n"));
  EXPECT_EQ(Dequeue(), "still running");
  EXPECT_EQ(LogRecorder::Instance().Count(kStopped), 0);
}

}  // namespace
