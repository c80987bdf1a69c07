// Capture control against a host thread that plays the managed side: the undock and redock
// handshakes, off-screen mode with its heartbeats and input queue, the mailboxes' buffer contracts
// and the control callbacks' replies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "log_recorder.h"
#include "stream_controller.h"
#include "wait_until.h"
#include "winapi/sim/desktop.h"

namespace vistrel {
namespace {

using namespace std::chrono_literals;
using test_support::LogLine;
using test_support::LogRecorder;
using test_support::WaitUntil;
using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr uint32_t kVirtualBase = 0x10000000;

StreamController& Controller() { return StreamController::Instance(); }

// A visible window of this process on the simulated desktop, as the editor's undocked view shows.
uint32_t MakeWindow(const char* title, LONG left, LONG top) {
  WinSimWindow record{};
  record.title = title;
  record.windowRect = {left, top, left + 400, top + 300};
  record.fillColour = 0x336699;
  return static_cast<uint32_t>(
      reinterpret_cast<uintptr_t>(WinSim_CreateWindow(&record, WinSimOnTop)));
}

class CaptureControl : public testing::Test {
 protected:
  void SetUp() override {
    WinSim_ResetDesktop();
    Controller().SetLogCallback(LogRecorder::Callback);
    ASSERT_GT(Controller().StartServer(0), 0);
  }
  void TearDown() override { Controller().StopServer(); }
};

// A host that answers the undock request after a delay, on its own thread as the editor would.
class UndockingHost {
 public:
  UndockingHost(std::chrono::milliseconds delay, uint32_t window)
      : thread([this, delay, window] {
          int32_t instanceId = 0;
          WaitUntil([&] { return (instanceId = Controller().GetPendingUndockRequest()) != 0; });
          taken = instanceId;
          std::this_thread::sleep_for(delay);
          Controller().CompleteUndock(instanceId, window);
        }) {}
  ~UndockingHost() { thread.join(); }
  std::atomic<int32_t> taken{0};

 private:
  std::thread thread;
};

TEST_F(CaptureControl, UndockAnsweredWithAWindowIsCapturedAndRedockedAtStop) {
  const uint32_t undocked = MakeWindow("Scene", 100, 100);
  char expected[64];
  std::snprintf(expected, sizeof expected, "-> OS window 0x%x\n", undocked);
  CaptureStderr();
  {
    UndockingHost host(1500ms, undocked);
    EXPECT_TRUE(Controller().StartCapture(kVirtualBase + 7, 30, 1280, 720));
    EXPECT_EQ(host.taken, 7);
  }
  std::thread redockHost(
      [] { WaitUntil([] { return Controller().GetPendingRedockRequest() == 7; }); });
  Controller().StopCapture();
  redockHost.join();
  const std::string log = GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("[VSL] Requesting undock for Unity InstanceID=7 (windows before: "));
  EXPECT_THAT(log, HasSubstr("[VSL] Posted undock request, waiting for C# main thread...\n"));
  EXPECT_THAT(log, HasSubstr("[VSL] Still waiting for undock completion... (10/80)\n"));
  EXPECT_THAT(log, HasSubstr(std::string("[VSL] Undock completed: InstanceID=7 ") + expected));
  EXPECT_THAT(log, HasSubstr(std::string("[VSL] Undocked InstanceID=7 ") + expected));
  EXPECT_THAT(log, HasSubstr("[VSL] Requesting redock for Unity InstanceID=7\n"));
  EXPECT_THAT(log, HasSubstr("[VSL] Redock acknowledged by C# after "));
  EXPECT_EQ(Controller().GetPendingUndockRequest(), 0);  // each request is handed out once
}

TEST_F(CaptureControl, RedockTakenAfter250MsIsReportedAt300) {
  CaptureStderr();
  {
    UndockingHost host(0ms, 0x1234);
    Controller().StartCapture(kVirtualBase + 3, 30, 1280, 720);
  }
  std::thread redockHost([] {
    std::this_thread::sleep_for(250ms);  // the stop posts the request as this thread starts
    EXPECT_EQ(Controller().GetPendingRedockRequest(), 3);
  });
  Controller().StopCapture();
  redockHost.join();
  EXPECT_THAT(GetCapturedStderr(), HasSubstr("[VSL] Redock acknowledged by C# after 300 ms\n"));
}

TEST_F(CaptureControl, ACompletionWithoutAWindowStillFindsTheNewOne) {
  CaptureStderr();
  std::thread host([] {
    WaitUntil([] { return Controller().GetPendingUndockRequest() == 5; });
    Controller().CompleteUndock(5, 0);
    WinSimWindow small{};  // below 50 x 50: not a candidate
    small.windowRect = {0, 0, 40, 40};
    WinSim_CreateWindow(&small, WinSimOnTop);
    std::this_thread::sleep_for(1000ms);  // a few attempts into the search
    MakeWindow("Inspector", 50, 50);
  });
  EXPECT_TRUE(Controller().StartCapture(kVirtualBase + 5, 30, 1280, 720));
  host.join();
  EXPECT_THAT(GetCapturedStderr(), HasSubstr("' after undock (attempt "));
}

TEST_F(CaptureControl, AHostThatNeverAnswersGetsRegionCaptureAndKeepsTheRequest) {
  MakeWindow("Editor", 0, 0);
  ASSERT_TRUE(Controller().UpdateWindowList(
      R"([{"id":9,"title":"Scene","docked":true,"x":10,"y":20,"w":300,"h":200}])"));
  CaptureStderr();
  EXPECT_TRUE(Controller().StartCapture(kVirtualBase + 9, 30, 1280, 720));
  const std::string log = GetCapturedStderr();
  for (int step = 10; step <= 70; step += 10) {
    EXPECT_THAT(log, HasSubstr("(" + std::to_string(step) + "/80)\n"));
  }
  EXPECT_EQ(log.find("(80/80)"), std::string::npos);
  EXPECT_THAT(log, HasSubstr("[VSL] Undock failed/timed out for InstanceID=9, falling back to "
                             "region capture\n"));
  EXPECT_THAT(log, HasSubstr("[VSL] Starting region capture for virtual window 0x10000009: "
                             "(10,20 300x200)\n"));
  EXPECT_EQ(Controller().GetPendingUndockRequest(), 9);

  // Nothing was undocked, so a stop asks for no redock.
  CaptureStderr();
  Controller().StopCapture();
  EXPECT_EQ(GetCapturedStderr().find("redock"), std::string::npos);
  EXPECT_EQ(Controller().GetPendingRedockRequest(), 0);
}

TEST_F(CaptureControl, AStopDuringTheUndockWaitEndsTheStartFirst) {
  CaptureStderr();
  auto start = std::async(std::launch::async, [] {
    return Controller().StartCapture(kVirtualBase + 4, 30, 1280, 720);
  });
  ASSERT_TRUE(WaitUntil([] { return Controller().GetPendingUndockRequest() == 4; }));
  Controller().StopCapture();
  // The stop ran after the start let go of the capture: the start had logged its end already (its
  // future may be set a moment after it let go, so the log is what shows the order).
  const std::string log = GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("[VSL] Undock wait for InstanceID=4 ended by a capture stop\n"));
  EXPECT_EQ(log.find("falling back"), std::string::npos);  // it did not wait the handshake out
  EXPECT_FALSE(start.get());
}

TEST_F(CaptureControl, ServerStopDuringTheUndockWaitEndsTheStart) {
  CaptureStderr();
  auto start = std::async(std::launch::async, [] {
    return Controller().StartCapture(kVirtualBase + 4, 30, 1280, 720);
  });
  ASSERT_TRUE(WaitUntil([] { return Controller().GetPendingUndockRequest() == 4; }));
  Controller().StopServer();
  EXPECT_THAT(GetCapturedStderr(),
              HasSubstr("[VSL] Undock wait for InstanceID=4 ended by a capture stop\n"));
  EXPECT_FALSE(start.get());
}

// The page's requests, through the control callbacks' own work.
TEST_F(CaptureControl, OffscreenStreamPostsItsRequestAndRoutesInputToTheHost) {
  EXPECT_EQ(Controller().StartOffscreenStream(R"({"fps":60,"width":800,"height":600,"dpr":2})"),
            R"({"status":"offscreen","windowType":"UnityEditor.GameView","fps":60,"width":800,)"
            R"("height":600})");
  EXPECT_TRUE(Controller().IsOffscreenActive());
  EXPECT_EQ(Controller().GetSecondsSinceLastHeartbeat(), -1.0f);

  char type[5];
  int32_t fps = 0, width = 0, height = 0;
  float dpr = 0;
  EXPECT_EQ(Controller().GetPendingOffscreenRequest(type, sizeof type, &fps, &width, &height, &dpr),
            1);
  EXPECT_STREQ(type, "Unit");
  EXPECT_EQ(std::vector({fps, width, height}), std::vector({60, 800, 600}));
  EXPECT_EQ(dpr, 2.0f);
  EXPECT_EQ(Controller().GetPendingOffscreenRequest(type, sizeof type, &fps, &width, &height, &dpr),
            0);

  char active[64];
  EXPECT_EQ(Controller().GetActiveOffscreenWindowType(active, sizeof active), 20);
  EXPECT_STREQ(active, "UnityEditor.GameView");

  Controller().StopCapture();
  EXPECT_FALSE(Controller().IsOffscreenActive());
  EXPECT_EQ(Controller().GetActiveOffscreenWindowType(active, sizeof active), 0);
}

struct HeartbeatCase {
  const char* name;
  std::string message;
  bool heartbeat;
};

class Heartbeats : public CaptureControl, public testing::WithParamInterface<HeartbeatCase> {};

TEST_P(Heartbeats, AreAnsweredAndTimedAndEveryMessageIsQueued) {
  const HeartbeatCase& c = GetParam();
  Controller().StartOffscreenCapture(30, 640, 480);
  CaptureStderr();
  Controller().OnOffscreenDataChannelMessage(c.message);
  // No page is connected, so the answer is refused by the session: its length shows it was sent.
  const bool answered = GetCapturedStderr().find("dataChannel=null len=24") != std::string::npos;
  EXPECT_EQ(answered, c.heartbeat);
  const float age = Controller().GetSecondsSinceLastHeartbeat();
  if (c.heartbeat) {
    EXPECT_GE(age, 0.0f);
    EXPECT_LT(age, 60.0f);
  } else {
    EXPECT_EQ(age, -1.0f);
  }
  std::vector<char> buffer(256);
  EXPECT_EQ(Controller().GetPendingInput(buffer.data(), static_cast<int32_t>(buffer.size())),
            static_cast<int32_t>(c.message.size()));
  EXPECT_EQ(std::string(buffer.data()), c.message);

  Controller().StopCapture();
  EXPECT_EQ(Controller().GetSecondsSinceLastHeartbeat(), -1.0f);
}

const std::string kHeartbeat = R"({"type":"heartbeat","t":1})";

INSTANTIATE_TEST_SUITE_P(
    OffscreenMessages, Heartbeats,
    testing::Values(HeartbeatCase{"Heartbeat", kHeartbeat, true},
                    HeartbeatCase{"PaddedTo99Bytes",
                                  kHeartbeat + std::string(99 - kHeartbeat.size(), ' '), true},
                    HeartbeatCase{"PaddedTo100Bytes",
                                  kHeartbeat + std::string(100 - kHeartbeat.size(), ' '), false},
                    HeartbeatCase{"AnAnswer", R"({"type":"heartbeat_ack","heartbeat":1})", false},
                    HeartbeatCase{"WithoutType", R"({"kind":"heartbeat"})", false},
                    HeartbeatCase{"AnInputEvent", R"({"type":"mousemove","x":1,"y":2})", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct InputBufferCase {
  const char* name;
  bool nullBuffer;
  int32_t capacity;
  int32_t result;
  std::string copied;
  bool taken;
};

class PendingInputBuffers : public CaptureControl,
                            public testing::WithParamInterface<InputBufferCase> {};

TEST_P(PendingInputBuffers, CutTheMessageOrLeaveTheQueue) {
  const InputBufferCase& c = GetParam();
  Controller().StartOffscreenCapture(30, 640, 480);
  Controller().OnOffscreenDataChannelMessage("abcdef");
  char buffer[16] = "untouched";
  EXPECT_EQ(Controller().GetPendingInput(c.nullBuffer ? nullptr : buffer, c.capacity), c.result);
  EXPECT_EQ(std::string(buffer), c.copied);
  EXPECT_EQ(Controller().GetPendingInput(buffer, sizeof buffer), c.taken ? 0 : 6);
}

INSTANTIATE_TEST_SUITE_P(
    Contract, PendingInputBuffers,
    testing::Values(InputBufferCase{"NullBuffer", true, 16, 0, "untouched", false},
                    InputBufferCase{"CapacityOne", false, 1, 0, "untouched", false},
                    InputBufferCase{"CapacityFour", false, 4, 3, "abc", true},
                    InputBufferCase{"Fits", false, 16, 6, "abcdef", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureControl, AHostThatDoesNotPollLosesTheOldestInputWithOneWarning) {
  Controller().StartOffscreenCapture(30, 640, 480);
  const LogLine warning{1, "[VSL-Core] Offscreen input queue full, dropping oldest messages"};
  for (int i = 0; i < 4096 + 10; ++i) Controller().OnOffscreenDataChannelMessage(std::to_string(i));
  EXPECT_EQ(LogRecorder::Instance().Count(warning), 1);
  char buffer[16];
  ASSERT_EQ(Controller().GetPendingInput(buffer, sizeof buffer), 2);
  EXPECT_STREQ(buffer, "10");
  while (Controller().GetPendingInput(buffer, sizeof buffer) > 0) {
  }
  // Found empty: the next overflow warns again.
  for (int i = 0; i < 4097; ++i) Controller().OnOffscreenDataChannelMessage("x");
  EXPECT_EQ(LogRecorder::Instance().Count(warning), 2);
}

TEST_F(CaptureControl, CompositeUpdatesPostTheWholeBodyEachTime) {
  const std::string body = R"({"fps":24,"width":320,"height":200,"dpr":1.5,"views":[1,2]})";
  EXPECT_EQ(Controller().HandleCompositeRequest(body, "startCompositeStream"),
            R"({"status":"composite","fps":24,"width":320,"height":200})");
  const std::string update = R"({"fps":12,"views":[3]})";
  EXPECT_EQ(Controller().HandleCompositeRequest(update, "updateCompositeStream"),
            R"({"status":"composite","fps":12,"width":0,"height":0})");
  std::vector<char> buffer(256);
  int32_t fps = 0;
  EXPECT_EQ(
      Controller().GetPendingCompositeRequest(buffer.data(), 256, &fps, nullptr, nullptr, nullptr),
      1);
  EXPECT_EQ(std::string(buffer.data()), update);
  EXPECT_EQ(fps, 12);
  char active[32];
  EXPECT_EQ(Controller().GetActiveOffscreenWindowType(active, sizeof active), 13);
  EXPECT_STREQ(active, "__composite__");
  // A request taken without a buffer loses its text, not its numbers.
  Controller().HandleCompositeRequest(body, "updateCompositeStream");
  EXPECT_EQ(Controller().GetPendingCompositeRequest(nullptr, 0, &fps, nullptr, nullptr, nullptr),
            1);
  EXPECT_EQ(fps, 24);
}

TEST_F(CaptureControl, ResizeRequestsNeedBothSides) {
  EXPECT_EQ(Controller().RequestResize(R"({"width":0,"height":10})"),
            R"({"error":"width and height must be > 0"})");
  EXPECT_EQ(Controller().GetPendingResize(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Controller().RequestResize(R"({"width":1024,"height":768,"dpr":1.25})"),
            R"({"status":"ok","width":1024,"height":768})");
  int32_t width = 0, height = 0;
  float dpr = 0;
  EXPECT_EQ(Controller().GetPendingResize(&width, &height, &dpr), 1);
  EXPECT_EQ(std::vector({width, height}), std::vector({1024, 768}));
  EXPECT_EQ(dpr, 1.25f);
  EXPECT_EQ(Controller().GetPendingResize(&width, &height, &dpr), 0);
}

TEST_F(CaptureControl, AWindowCaptureStartedOffScreenKeepsTheHostsInput) {
  Controller().StartOffscreenCapture(30, 640, 480);
  EXPECT_TRUE(Controller().StartCapture(MakeWindow("Game", 0, 0), 30, 640, 480));
  EXPECT_TRUE(Controller().IsOffscreenActive());
  Controller().OnOffscreenDataChannelMessage("still for the host");
  char buffer[32];
  EXPECT_EQ(Controller().GetPendingInput(buffer, sizeof buffer), 18);
  Controller().StopCapture();
  EXPECT_FALSE(Controller().IsOffscreenActive());
}

TEST(CaptureControlBeforeStart, OffscreenStartsAndWindowCaptureDoesNot) {
  EXPECT_TRUE(Controller().StartOffscreenCapture(30, 640, 480));
  EXPECT_FALSE(Controller().StartCapture(0x1234, 30, 640, 480));
  Controller().StopCapture();
  EXPECT_FALSE(Controller().IsOffscreenActive());
}

}  // namespace
}  // namespace vistrel
