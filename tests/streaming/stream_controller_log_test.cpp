// The controller's log: the registration line, the 1023-byte cut and the fall-back to standard error.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "log_recorder.h"
#include "stream_controller.h"

namespace vistrel {
namespace {

using test_support::LogLine;
using test_support::LogRecorder;

TEST(StreamControllerLog, GoesToTheCallbackCutOrToStandardError) {
  StreamController& controller = StreamController::Instance();
  LogRecorder& log = LogRecorder::Instance();
  controller.SetLogCallback(LogRecorder::Callback);
  EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{0, "[VSL-Core] Log callback registered"}}));
  EXPECT_EQ(log.Threads(), std::vector{std::this_thread::get_id()});

  const std::string longText(2000, 'x');
  controller.Log(1, "%s", longText.c_str());
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[1], (LogLine{1, std::string(1023, 'x')}));

  testing::internal::CaptureStderr();
  controller.SetLogCallback(nullptr);
  controller.Log(0, "[VSL-Core] line %d", 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[VSL-Core] line 7\n");
  EXPECT_EQ(log.Lines().size(), 2u);
}

}  // namespace
}  // namespace vistrel
