// The status file, byte for byte, and when it is written.
#include <filesystem>
#include <fstream>
#include <regex>

#include "cordane_harness.h"

namespace cordane_test {
namespace {

// The file with its time stamp checked and replaced by TIME.
std::string ReadStatus(const std::string& path) {
  std::optional<std::string> text = ReadFileText(path);
  if (!text) return "<no file>";
  static const std::regex stamp(R"("last_updated": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z")");
  return std::regex_replace(*text, stamp, R"("last_updated": "TIME")");
}

std::string Status(const std::string& projectJson, const std::string& reason, bool reloading,
                   int port) {
  return "{\n  \"last_updated\": \"TIME\",\n  \"project_path\": \"" + projectJson +
         "\",\n  \"reason\": \"" + reason +
         "\",\n  \"reloading\": " + (reloading ? "true" : "false") +
         ",\n  \"unity_port\": " + std::to_string(port) + "\n}";
}

class StatusFile : public CordaneTest {
 protected:
  ~StatusFile() override { Remove(); }
  bool Exists() const { return std::filesystem::exists(path); }
  void Remove() const {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  const std::string path = UniqueTempPath("status");
};

TEST_F(StatusFile, IsRewrittenWholeAtStartAndStop) {
  std::ofstream(path) << std::string(400, '#');  // a longer earlier text must leave no trace
  int port = Start("C:\\Projects\\Game", path.c_str());
  EXPECT_EQ(ReadStatus(path), Status(R"(C:\\Projects\\Game)", "ready", false, port));
  api.CDT_StopWithReason("editor closing");
  EXPECT_EQ(ReadStatus(path), Status(R"(C:\\Projects\\Game)", "editor closing", false, -1));

  Remove();
  api.CDT_Stop();  // already stopped: no write at all
  EXPECT_FALSE(Exists());
}

const std::string k62(62, 'a'), k63(63, 'a'), k64(64, 'a');

struct ReasonCase {
  const char* name;
  std::optional<std::string> reason;
  std::string stored;
};

class StopReasons : public StatusFile, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(StopReasons, AreCutAtACharacterBoundary) {
  Start("/p/Assets", path.c_str());
  api.CDT_StopWithReason(GetParam().reason ? GetParam().reason->c_str() : nullptr);
  EXPECT_EQ(ReadStatus(path), Status("/p/Assets", GetParam().stored, false, -1));
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, StopReasons,
    ::testing::Values(ReasonCase{"Null", std::nullopt, "stopped"},
                      ReasonCase{"Empty", "", "stopped"}, ReasonCase{"Whole64Bytes", k64, k64},
                      ReasonCase{"TwoByteCharacterAcrossTheCut", k63 + "\xC3\xA9", k63},
                      ReasonCase{"TwoByteCharacterAfterTheCut", k64 + "\xC3\xA9", k64},
                      ReasonCase{"ThreeByteCharacterAcrossTheCut", k62 + "\xE2\x82\xAC", k62},
                      ReasonCase{"FourByteCharacterAcrossTheCut", k62 + "\xF0\x9F\x98\x80", k62}),
    [](const auto& info) { return std::string(info.param.name); });

struct PathCase {
  const char* name;
  const char* projectPath;
  const char* written;
};

class ProjectPaths : public StatusFile, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ProjectPaths, AreEscapedAsJsonWithInvalidBytesReplaced) {
  int port = Start(GetParam().projectPath, path.c_str());
  EXPECT_EQ(ReadStatus(path), Status(GetParam().written, "ready", false, port));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ProjectPaths,
    ::testing::Values(PathCase{"Backslashes", "D:\\Work\\Game", R"(D:\\Work\\Game)"},
                      PathCase{"NonAscii", "/home/\xC3\xBC/Game", "/home/\xC3\xBC/Game"},
                      PathCase{"InvalidByte", "/x\xFFy", "/x\xEF\xBF\xBDy"},
                      PathCase{"QuotesAndControls", "/\"a\"\t\x01\n", R"(/\"a\"\t\u0001\n)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusFile, FollowsPauseAndResume) {
  int port = Start("/p/Assets", path.c_str());
  api.CDT_PauseManagedCommandProcessing();
  EXPECT_EQ(ReadStatus(path), Status("/p/Assets", "reloading", true, port));

  Remove();
  api.CDT_PauseManagedCommandProcessing();  // no change, no write
  EXPECT_FALSE(Exists());

  api.CDT_StopWithReason("domain reload");
  EXPECT_EQ(ReadStatus(path), Status("/p/Assets", "domain reload", true, -1));
  port = Start("/p/Assets", path.c_str());  // the pause outlives the restart
  EXPECT_EQ(ReadStatus(path), Status("/p/Assets", "reloading", true, port));

  api.CDT_ResumeManagedCommandProcessing();
  EXPECT_EQ(ReadStatus(path), Status("/p/Assets", "ready", false, port));
  Remove();
  api.CDT_ResumeManagedCommandProcessing();  // every resume writes
  EXPECT_EQ(ReadStatus(path), Status("/p/Assets", "ready", false, port));
}

TEST_F(StatusFile, NoPathMeansNoFile) {
  Start("/p/Assets", nullptr);
  api.CDT_PauseManagedCommandProcessing();
  api.CDT_ResumeManagedCommandProcessing();
  // A path given while running is not taken either.
  EXPECT_GT(api.CDT_StartBridge(0, 0, path.c_str(), "/p/Assets", 0, 0), 0);
  api.CDT_Stop();
  EXPECT_FALSE(Exists());
}

}  // namespace
}  // namespace cordane_test
