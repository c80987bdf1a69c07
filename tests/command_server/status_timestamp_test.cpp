// The status file's time stamp, for a time the test chooses.
#include <gtest/gtest.h>

#include "status_file.h"

namespace {

using namespace std::chrono;

struct StampCase {
  const char* name;
  system_clock::duration sinceMidnight;
  const char* text;
};

class StatusTimestamps : public ::testing::TestWithParam<StampCase> {};

TEST_P(StatusTimestamps, CarryExactlyThreeDigitsOfMilliseconds) {
  const system_clock::time_point day = sys_days{year{2026} / March / 1};
  EXPECT_EQ(cordane::FormatStatusTimestamp(day + GetParam().sinceMidnight), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Times, StatusTimestamps,
                         ::testing::Values(StampCase{"SevenMilliseconds", 9h + 15min + 2s + 7ms,
                                                     "2026-03-01T09:15:02.007Z"},
                                           StampCase{"WholeSecond", 23h + 59min + 59s,
                                                     "2026-03-01T23:59:59.000Z"},
                                           StampCase{"SubMillisecondsDropped", 1s + 999ms + 999us,
                                                     "2026-03-01T00:00:01.999Z"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
