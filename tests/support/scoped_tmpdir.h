// A fresh directory made the process's temporary folder for the test's lifetime (TMPDIR, or TMP on
// Windows, which GetTempPathW reads), so that pipe sockets and files of tests running at the same
// time never meet.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "process_tag.h"

class ScopedTmpdir {
 public:
  ScopedTmpdir() : path(MakeDirectory()) { SetTemporaryFolder(path.c_str()); }
  ~ScopedTmpdir() {
    SetTemporaryFolder(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScopedTmpdir(const ScopedTmpdir&) = delete;
  ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

  const std::string& Path() const { return path; }

 private:
#ifdef _WIN32
  static std::string MakeDirectory() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path folder =
          base / ("bridge-test-" + ProcessTag() + "-" + std::to_string(attempt));
      if (std::filesystem::create_directory(folder)) return folder.string();
    }
    throw std::runtime_error("no fresh folder under " + base.string());
  }
  // nullptr: TMP is removed, and GetTempPathW falls back to TEMP.
  static void SetTemporaryFolder(const char* path) { SetEnvironmentVariableA("TMP", path); }
#else
  static std::string MakeDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bridge-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }
  static void SetTemporaryFolder(const char* path) {
    if (path != nullptr) {
      setenv("TMPDIR", path, 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
#endif

  std::string path;
};
