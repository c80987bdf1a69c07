// The window list: the host's list merged in, the page's JSON, the region lookup and the
// controller's buffer contract.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stream_controller.h"
#include "unity_window_list.h"
#include "window_list_json.h"

namespace vistrel {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

WindowInfo OsWindow(uint32_t id, const std::string& title) {
  WindowInfo info;
  info.id = id;
  info.pid = 7;
  info.owner = "Unity.exe";
  info.title = title;
  info.x = 1;
  info.y = 2;
  info.w = 300;
  info.h = 200;
  return info;
}

std::string OsJson(uint32_t id, const std::string& title, const std::string& extra = "") {
  return "{\"id\":" + std::to_string(id) + ",\"pid\":7,\"owner\":\"Unity.exe\",\"title\":\"" +
         title + "\",\"x\":1,\"y\":2,\"w\":300,\"h\":200,\"layer\":0,\"onScreen\":true" + extra +
         "}";
}

struct MergeCase {
  const char* name;
  std::vector<WindowInfo> windows;
  std::string host;
  std::string json;
};

class WindowListMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(WindowListMerge, GivesThePagesJson) {
  std::vector<WindowInfo> windows = GetParam().windows;
  StreamController::MergeUnityWindows(windows, GetParam().host);
  EXPECT_EQ(WindowListToJson(windows), GetParam().json);
}

const std::string kSceneEntry =
    R"([{"id":5,"title":"Scene","type":"UnityEditor.SceneView","viewType":"scene","docked":false}])";

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowListMerge,
    testing::Values(
        MergeCase{"NothingAtAll", {}, "[]", "[]"},
        MergeCase{"WindowTitleContainsTheEntrys",
                  {OsWindow(0x10010, "Scene - Project")},
                  kSceneEntry,
                  "[" +
                      OsJson(0x10010, "Scene - Project",
                             R"(,"viewType":"scene","typeName":"UnityEditor.SceneView")") +
                      "]"},
        MergeCase{"EntryTitleContainsTheWindows",
                  {OsWindow(0x10010, "Sce"), OsWindow(0x10020, "Game")},
                  kSceneEntry,
                  "[" +
                      OsJson(0x10010, "Sce",
                             R"(,"viewType":"scene","typeName":"UnityEditor.SceneView")") +
                      "," + OsJson(0x10020, "Game") + "]"},
        MergeCase{"LetterCaseCounts",
                  {OsWindow(0x10010, "scene")},
                  kSceneEntry,
                  "[" + OsJson(0x10010, "scene") + "]"},
        MergeCase{
            "DockedEntriesBecomeVirtualWindowsAndMatchNoWindow",
            {OsWindow(0x10010, "Inspector")},
            R"([{"id":9,"title":"Inspector","type":"T","viewType":"inspector","docked":true,"x":5,"y":6,"w":70,"h":80},)"
            R"({"id":10,"title":"Zero","viewType":"v","docked":true,"x":5,"y":6,"w":0,"h":80},)"
            R"({"id":11,"title":"Spaced","viewType":"v","docked": true,"x":5,"y":6,"w":7,"h":8},)"
            R"({"id":12,"title":"NoView","docked":true,"x":5,"y":6,"w":7,"h":8},)"
            R"({"id":-1,"title":"Wraps","viewType":"w","docked":true,"x":-5,"y":6,"w":1,"h":1}])",
            "[" + OsJson(0x10010, "Inspector") +
                R"(,{"id":268435465,"pid":0,"owner":"","title":"Inspector","x":5,"y":6,"w":70,"h":80,"layer":0,"onScreen":true,"viewType":"inspector","typeName":"T","docked":true,"sx":5,"sy":6,"sw":70,"sh":80})"
                R"(,{"id":268435455,"pid":0,"owner":"","title":"Wraps","x":-5,"y":6,"w":1,"h":1,"layer":0,"onScreen":true,"viewType":"w","docked":true,"sx":-5,"sy":6,"sw":1,"sh":1}])"},
        MergeCase{"TitlesAreEscaped",
                  {OsWindow(0x10010, "a\tb\"c\x01\\d\xE9")},
                  "[]",
                  "[" + OsJson(0x10010, "a\\tb\\\"c\\u0001\\\\d\xE9") + "]"},
        MergeCase{
            "HostEscapesStayLiteralAndAnEscapedQuoteEndsTheTitle",
            {OsWindow(0x10010, "x")},
            R"([{"id":1,"title":"a\nb","viewType":"v","docked":true,"w":2,"h":2},)"
            R"({"id":2,"title":"say \"hi\"","viewType":"v","docked":true,"w":2,"h":2}])",
            "[" + OsJson(0x10010, "x") +
                R"(,{"id":268435457,"pid":0,"owner":"","title":"a\\nb","x":0,"y":0,"w":2,"h":2,"layer":0,"onScreen":true,"viewType":"v","docked":true,"sx":0,"sy":0,"sw":2,"sh":2})"
                R"(,{"id":268435458,"pid":0,"owner":"","title":"say \\","x":0,"y":0,"w":2,"h":2,"layer":0,"onScreen":true,"viewType":"v","docked":true,"sx":0,"sy":0,"sw":2,"sh":2}])"}),
    [](const testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

TEST(UnityWindowList, ReadsEachObjectUpToItsFirstClosingBrace) {
  EXPECT_TRUE(ParseUnityWindowList("").empty());
  EXPECT_TRUE(ParseUnityWindowList("[]").empty());
  EXPECT_TRUE(ParseUnityWindowList("[ ]").empty());
  std::vector<UnityWindowEntry> entries =
      ParseUnityWindowList(R"([{"id":3,"title":"a}b","x":4},{},{"docked":true,"h":-2}])");
  // The "}" in the title cuts the first object short; what follows it up to the next "{" is lost.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].id, 3);
  EXPECT_EQ(entries[0].title, "");  // its closing quote lies behind the cut
  EXPECT_EQ(entries[0].x, 0);
  EXPECT_EQ(entries[1].id, 0);  // an object of nothing known still gives an entry
  EXPECT_FALSE(entries[1].docked);
  EXPECT_TRUE(entries[2].docked);
  EXPECT_EQ(entries[2].h, -2);
}

// No operating-system window is listed in these cases: the host's text or "[]" comes back.
TEST(WindowListController, StoresTheHostsTextLogsItAndFindsRegions) {
  StreamController& controller = StreamController::Instance();
  controller.SetUnityPid(1);  // a process without windows
  EXPECT_EQ(controller.GetWindowListJson(), "[]");
  EXPECT_FALSE(controller.UpdateWindowList(nullptr));

  CaptureStderr();
  EXPECT_TRUE(controller.UpdateWindowList("[]"));
  EXPECT_EQ(GetCapturedStderr(), "[VSL] UpdateWindowList: 0 entries\n");
  EXPECT_EQ(controller.GetWindowListJson(), "[]");

  const std::string host =
      R"([{"id":4,"title":"Game","type":"G","viewType":"game","docked":true,"x":10,"y":20,"w":30,"h":40},)"
      R"({"id":5,"title":"Flat","docked":false,"w":30,"h":0}])";
  CaptureStderr();
  EXPECT_TRUE(controller.UpdateWindowList(host.c_str()));
  EXPECT_EQ(GetCapturedStderr(),
            "[VSL] UpdateWindowList: 2 entries\n"
            "  id=4 title='Game' type='G' viewType='game' docked=1 (10,20 30x40)\n"
            "  id=5 title='Flat' type='' viewType='' docked=0 (0,0 30x0)\n");
  EXPECT_EQ(controller.GetWindowListJson(), host);

  CaptureStderr();
  ScreenRegion region = controller.FindVirtualWindowRegion(kVirtualWindowIdBase + 4);
  EXPECT_EQ(GetCapturedStderr(), "[VSL] Region for vid=0x10000004: (10,20 30x40)\n");
  EXPECT_EQ(region.x, 10);
  EXPECT_EQ(region.y, 20);
  EXPECT_EQ(region.width, 30);
  EXPECT_EQ(region.height, 40);
  CaptureStderr();
  for (uint32_t id : {kVirtualWindowIdBase + 5, kVirtualWindowIdBase + 6, 4u}) {
    region = controller.FindVirtualWindowRegion(id);
    EXPECT_EQ(region.x | region.y | region.width | region.height, 0) << id;
  }
  EXPECT_EQ(GetCapturedStderr(), "");
}

// The measured text without terminator, copied only when it fits whole.
TEST(WindowListController, CopiesTheTextOnlyWhenItFits) {
  StreamController& controller = StreamController::Instance();
  controller.SetUnityPid(1);
  const std::string host = R"([{"id":1}])";
  controller.UpdateWindowList(host.c_str());
  const int32_t size = static_cast<int32_t>(host.size());

  int32_t length = -1;
  EXPECT_EQ(controller.GetWindowListJson(nullptr, 100, &length), 0);
  EXPECT_EQ(length, size);
  std::string buffer(size + 1, '#');
  EXPECT_EQ(controller.GetWindowListJson(buffer.data(), size - 1, &length), 0);
  EXPECT_EQ(buffer, std::string(size + 1, '#'));
  EXPECT_EQ(controller.GetWindowListJson(buffer.data(), size, nullptr), 1);
  EXPECT_EQ(buffer, host + "#");
}

}  // namespace
}  // namespace vistrel
