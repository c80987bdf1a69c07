#include <gtest/gtest.h>

#include <thread>

#include "winapi/sync.h"

namespace {

struct EventCase {
  const char* name;
  BOOL manualReset;
  BOOL initialState;
  DWORD firstWait;
  DWORD secondWait;  // a second wait right after the first, with no Set in between
};

class EventWaits : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventWaits, WaitResultsFollowResetMode) {
  const EventCase& c = GetParam();
  HANDLE event = CreateEventW(nullptr, c.manualReset, c.initialState, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), c.firstWait);
  EXPECT_EQ(WaitForSingleObject(event, 10), c.secondWait);
  EXPECT_TRUE(CloseHandle(event));
}

INSTANTIATE_TEST_SUITE_P(
    Events, EventWaits,
    ::testing::Values(
        EventCase{"ManualSignalledStaysSignalled", TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
        EventCase{"AutoSignalledResetsOnWait", FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
        EventCase{"ManualUnsignalledTimesOut", TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        EventCase{"AutoUnsignalledTimesOut", FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Events, SetWakesAWaiterOnAnotherThread) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread setter([event] { SetEvent(event); });
  EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
  setter.join();
  EXPECT_TRUE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Handles, ClosedOrUnknownHandleIsInvalid) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(event));
  EXPECT_FALSE(CloseHandle(event));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
}

}  // namespace
