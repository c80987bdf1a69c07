// Where the stand-in puts a pipe when no TMPDIR is set.
#include <gtest/gtest.h>

#include <unistd.h>

#include "unix_pipe_server.h"
#include "winapi/pipes.h"

using namespace std::chrono_literals;

namespace {

TEST(PipeLocation, WithoutTmpdirPipesLiveInTmp) {
  unsetenv("TMPDIR");
  const std::string name = "winapi-test-" + std::to_string(getpid());
  PipeServer server(name);
  ASSERT_EQ(PipeListener::SocketPathFor(name), "/tmp/CoreFxPipe_" + name);
  const std::wstring path = L"\\\\.\\pipe\\" + std::wstring(name.begin(), name.end());
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(server.Accept(10s).IsOpen());
  CloseHandle(handle);
}

}  // namespace
