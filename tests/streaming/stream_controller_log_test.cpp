// The controller's log: the registration line, the 1023-byte cut and the fall-back to standard error.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "stream_controller.h"

namespace vistrel {
namespace {

struct Line {
  int32_t level;
  std::string text;
  std::thread::id thread;
};
std::vector<Line> received;

void Record(int32_t level, const char* text) {
  received.push_back({level, text, std::this_thread::get_id()});
}

TEST(StreamControllerLog, GoesToTheCallbackCutOrToStandardError) {
  StreamController& controller = StreamController::Instance();
  controller.SetLogCallback(Record);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].level, 0);
  EXPECT_EQ(received[0].text, "[VSL-Core] Log callback registered");
  EXPECT_EQ(received[0].thread, std::this_thread::get_id());

  const std::string longText(2000, 'x');
  controller.Log(1, "%s", longText.c_str());
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].level, 1);
  EXPECT_EQ(received[1].text, std::string(1023, 'x'));

  testing::internal::CaptureStderr();
  controller.SetLogCallback(nullptr);
  controller.Log(0, "[VSL-Core] line %d", 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[VSL-Core] line 7\n");
  EXPECT_EQ(received.size(), 2u);
}

}  // namespace
}  // namespace vistrel
