// libVistrel.so loaded by name and driven through its exports, as the managed side does.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

#include "loaded_library.h"
#include "log_recorder.h"
#include "loopback_tools.h"
#include "Vistrel.h"
#include "winapi/sim/mediafoundation.h"

namespace {

using test_support::LogLine;
using test_support::LogRecorder;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

class VistrelExports : public testing::Test {
 protected:
  template <class Function, class... Args>
  auto Call(const char* name, Args... args) {
    return library->Get<Function>(name)(args...);
  }

  void TearDown() override {
    if (library) Call<decltype(VSL_StopServer)>("VSL_StopServer");
  }

  int32_t StartServer(int32_t port) {
    return Call<decltype(VSL_StartServer)>("VSL_StartServer", port);
  }
  void StopServer() { Call<decltype(VSL_StopServer)>("VSL_StopServer"); }
  bool IsRunning() { return Call<decltype(VSL_IsRunning)>("VSL_IsRunning"); }
  int32_t BoundPort() { return Call<decltype(VSL_GetBoundPort)>("VSL_GetBoundPort"); }

  static int Health(int32_t port) {
    httplib::Client client("127.0.0.1", port);
    httplib::Result res = client.Get("/health");
    return res ? res->status : 0;
  }

  std::unique_ptr<LoadedLibrary> library = std::make_unique<LoadedLibrary>("Vistrel");
};

TEST_F(VistrelExports, RegisteringALogCallbackReportsOnTheCallingThread) {
  LogRecorder& log = LogRecorder::Instance();
  Call<decltype(VSL_SetLogCallback)>("VSL_SetLogCallback", &LogRecorder::Callback);
  EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{0, "[VSL-Core] Log callback registered"}}));
  EXPECT_EQ(log.Threads(), std::vector{std::this_thread::get_id()});
  Call<decltype(VSL_SetLogCallback)>("VSL_SetLogCallback", nullptr);
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(VistrelExports, StartsProbesSelectsAndStops) {
  CaptureStderr();
  StopServer();  // before any start: nothing at all
  EXPECT_EQ(GetCapturedStderr(), "");

  CaptureStderr();
  const int32_t port = StartServer(0);
  ASSERT_GT(port, 0);
  const std::string p = std::to_string(port);
  // The H.264 probe: the encoder's own set-up lines, then the probe's verdict.
  EXPECT_EQ(GetCapturedStderr(),
            "[VSL-Encoder] MFStartup OK (global, once)\n"
            "[VSL-Encoder] Trying MFT[0]: OpenH264 Video Encoder MFT (320x240)\n"
            "[VSL-Encoder]   AvailOutType[0]: subtype=34363248-0000-... 0x0\n"
            "[VSL-Encoder] Using BT.601 limited-range (Y 16-235)\n"
            "[VSL-Encoder] MFT negotiated stride=320 (our stride=320)\n"
            "[VSL-Encoder] H.264 encoder OK: src=320x240 enc=320x240 stride=320 bufSize=115200 "
            "@15fps 1000kbps\n"
            "[VSL] H.264 HW encoder available\n"
            "[VSL] VP8 software encoder available\n"
            "[VSL] Codec selected: VP8 (preference)\n"
            "[VSL] HTTP server dynamically bound to 127.0.0.1:" +
                p +
                "\n"
                "[VSL] Server started on port " +
                p + "\n");
  EXPECT_TRUE(IsRunning());
  EXPECT_EQ(BoundPort(), port);
  EXPECT_EQ(Health(port), 200);

  CaptureStderr();
  EXPECT_EQ(StartServer(0), port);
  EXPECT_EQ(StartServer(loopback::FreePort()), port);
  EXPECT_EQ(GetCapturedStderr(), "");

  CaptureStderr();
  StopServer();
  StopServer();
  EXPECT_EQ(GetCapturedStderr(), "[VSL] Server stopped\n");
  EXPECT_FALSE(IsRunning());
  EXPECT_EQ(BoundPort(), 0);
  EXPECT_EQ(Health(port), 0);
}

TEST_F(VistrelExports, WithoutAnH264TransformTheProbeFailsAndVp8IsChosen) {
  MFSim_SetDefaultEncoderRegistered(FALSE);
  CaptureStderr();
  ASSERT_GT(StartServer(0), 0);
  const std::string lines = GetCapturedStderr();
  EXPECT_NE(lines.find("[VSL] H.264 HW encoder unavailable\n"
                       "[VSL] VP8 software encoder available\n"
                       "[VSL] Codec selected: VP8 (preference)\n"),
            std::string::npos)
      << lines;
  EXPECT_EQ(lines.find("[VSL] H.264 HW encoder available"), std::string::npos) << lines;
}

TEST_F(VistrelExports, ATakenPortGivesZeroAndTheRetryWorks) {
  const int holder = loopback::Listen();
  EXPECT_EQ(StartServer(loopback::LocalPort(holder)), 0);
  close(holder);
  EXPECT_FALSE(IsRunning());
  EXPECT_EQ(BoundPort(), 0);
  const int32_t port = StartServer(0);
  ASSERT_GT(port, 0);
  EXPECT_EQ(Health(port), 200);
}

TEST_F(VistrelExports, RestartsWhenTheListenerEndedOnItsOwn) {
  const int32_t port = StartServer(0);
  ASSERT_GT(port, 0);
  ASSERT_TRUE(loopback::BreakListeningSocket(port));
  ASSERT_TRUE(loopback::WaitUntil([&] { return !IsRunning(); }));
  EXPECT_EQ(BoundPort(), port);

  CaptureStderr();
  const int32_t restarted = StartServer(0);
  const std::string lines = GetCapturedStderr();
  ASSERT_GT(restarted, 0);
  EXPECT_EQ(lines.rfind("[VSL] HTTP server died unexpectedly, restarting...\n", 0), 0u) << lines;
  EXPECT_TRUE(IsRunning());
  EXPECT_EQ(Health(restarted), 200);
}

TEST_F(VistrelExports, UnloadingStopsTheServer) {
  const int32_t port = StartServer(0);
  ASSERT_GT(port, 0);
  library.reset();
  EXPECT_EQ(Health(port), 0);
}

int ThreadCount() { return loopback::CountEntries("/proc/self/task"); }

// The documented sequence, stop then unload, with a client in the middle of its request head: no
// thread of the library may still be waiting for that client when its code is unmapped.
TEST_F(VistrelExports, StopThenUnloadWithASlowClientLeavesNothingRunning) {
  std::thread([] {}).join();  // a sanitizer's runtime starts a thread of its own with the first one
  const int before = ThreadCount();
  const int32_t port = StartServer(0);
  ASSERT_GT(port, 0);
  const int slow = loopback::Connect(port);
  ASSERT_TRUE(loopback::SendAll(slow, "GET /health HTTP/1.1\r\nH"));
  ASSERT_TRUE(loopback::WaitUntil(
      [&] { return loopback::ServerHasReadAll(port, loopback::LocalPort(slow)); }));
  StopServer();
  library.reset();
  const std::string file = std::string(BRIDGE_LIBRARY_DIR) + "/libVistrel.so";
  EXPECT_EQ(dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  // More of the head: a reader left behind would wake up in unmapped code.
  loopback::SendAll(slow, "ost: 127.0.0.1\r\n");
  EXPECT_TRUE(loopback::WaitUntil([&] { return ThreadCount() == before; }));
  close(slow);
}

TEST_F(VistrelExports, BeforeAnyStartCaptureAndPushedFramesAreRefused) {
  const uint8_t pixel[4] = {};
  EXPECT_FALSE(Call<decltype(VSL_PushFrame)>("VSL_PushFrame", pixel, 1, 1, 4));
  EXPECT_FALSE(Call<decltype(VSL_StartCapture)>("VSL_StartCapture", 0x1234u, 30, 640, 480));
  CaptureStderr();
  Call<decltype(VSL_SetUnityPid)>("VSL_SetUnityPid", 4242);
  EXPECT_EQ(GetCapturedStderr(), "[VSL] Unity PID set to 4242\n");
}

}  // namespace
