#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "scoped_tmpdir.h"
#include "winapi/io.h"

namespace {

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class DiskFiles : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return tmpdir.Path() + "/" + name; }
  HANDLE Open(const std::wstring& path, DWORD disposition) {
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  void Write(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    EXPECT_EQ(written, bytes.size());
  }

  ScopedTmpdir tmpdir;
};

struct DispositionCase {
  const char* name;
  bool existsBefore;  // holding "old"
  DWORD disposition;
  DWORD lastError;  // after the call, success or not
  bool opens;
  const char* contents;  // right after the open
};

class Dispositions : public DiskFiles, public ::testing::WithParamInterface<DispositionCase> {};

TEST_P(Dispositions, OpenOrCreateAsAsked) {
  const DispositionCase& c = GetParam();
  const std::string path = PathOf("status.json");
  if (c.existsBefore) std::ofstream(path) << "old";

  HANDLE file = Open(Widen(path), c.disposition);
  EXPECT_EQ(GetLastError(), c.lastError);
  ASSERT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
  if (c.opens) {
    EXPECT_EQ(Contents(path), c.contents);
    EXPECT_TRUE(CloseHandle(file));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Dispositions,
    ::testing::Values(
        DispositionCase{"OpenExistingMissing", false, OPEN_EXISTING, ERROR_FILE_NOT_FOUND, false,
                        ""},
        DispositionCase{"OpenExistingKeeps", true, OPEN_EXISTING, ERROR_SUCCESS, true, "old"},
        DispositionCase{"OpenAlwaysCreates", false, OPEN_ALWAYS, ERROR_SUCCESS, true, ""},
        DispositionCase{"OpenAlwaysKeeps", true, OPEN_ALWAYS, ERROR_ALREADY_EXISTS, true, "old"},
        DispositionCase{"CreateAlwaysCreates", false, CREATE_ALWAYS, ERROR_SUCCESS, true, ""},
        DispositionCase{"CreateAlwaysTruncates", true, CREATE_ALWAYS, ERROR_ALREADY_EXISTS, true,
                        ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiskFiles, RewriteInPlaceWithPointerAndEndOfFile) {
  const std::string path = PathOf("status.json");
  HANDLE file = Open(Widen(path), CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  Write(file, "hello world");
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
  Write(file, "HELLO");
  EXPECT_EQ(Contents(path), "HELLO world");

  EXPECT_TRUE(SetEndOfFile(file));
  EXPECT_TRUE(FlushFileBuffers(file));
  EXPECT_EQ(Contents(path), "HELLO");
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), 5u);
  EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_CURRENT), 3u);

  EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 3u);  // a failed move leaves it

  // Positions past 4 GiB need the high part.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(file, 0, &high, FILE_BEGIN), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(high, 1);
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(file);
}

TEST_F(DiskFiles, WidePathReachesTheFileSystemAsUtf8) {
  HANDLE file = Open(Widen(tmpdir.Path()) + L"/st\u00e4tus-\u65e5\u672c.json", CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  Write(file, "{}");
  CloseHandle(file);
  // Read back by its UTF-8 name (a narrow path would be in the ANSI code page on Windows).
  EXPECT_EQ(Contents(std::filesystem::path(tmpdir.Path()) /
                     std::filesystem::path(u8"st\u00e4tus-\u65e5\u672c.json")),
            "{}");
}

TEST_F(DiskFiles, MissingFolderIsPathNotFound) {
  EXPECT_EQ(Open(Widen(PathOf("absent/status.json")), CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
