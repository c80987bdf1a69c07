#include <gtest/gtest.h>

#include <thread>

#include "scoped_tmpdir.h"
#include "unix_pipe_server.h"
#include "winapi/pipes.h"
#include "winapi/sync.h"

using namespace std::chrono_literals;

namespace {

constexpr const wchar_t* kPipePath = L"\\\\.\\pipe\\winapi-test";

// An overlapped record with its own manual-reset event.
struct Request {
  Request() { record.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  ~Request() { CloseHandle(record.hEvent); }
  bool Signalled(DWORD waitMs = 0) const {
    return WaitForSingleObject(record.hEvent, waitMs) == WAIT_OBJECT_0;
  }
  OVERLAPPED record{};
};

class PipeHandles : public ::testing::Test {
 protected:
  void SetUp() override {
    client = CreateFileW(kPipePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    peer = server.Accept(10s);
    ASSERT_TRUE(peer.IsOpen());
  }
  void TearDown() override {
    if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
  }

  // Starts an overlapped read that must stay pending.
  void StartPendingRead(Request& request, char* buffer, DWORD size) {
    EXPECT_FALSE(ReadFile(client, buffer, size, nullptr, &request.record));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  }
  DWORD Finish(Request& request, DWORD& bytes) {
    return GetOverlappedResult(client, &request.record, &bytes, TRUE) ? ERROR_SUCCESS
                                                                      : GetLastError();
  }

  ScopedTmpdir tmpdir;
  PipeServer server{"winapi-test"};
  PipeServerConnection peer;
  HANDLE client = INVALID_HANDLE_VALUE;
};

struct PipeNameCase {
  const char* name;
  const wchar_t* path;
  BOOL waitResult;
  DWORD error;  // of the wait and the open; ERROR_SUCCESS when both work
};

class PipeNames : public ::testing::TestWithParam<PipeNameCase> {
 protected:
  ScopedTmpdir tmpdir;
  PipeServer server{"winapi-test"};
};

TEST_P(PipeNames, WaitAndOpen) {
  const PipeNameCase& c = GetParam();
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(WaitNamedPipeW(c.path, 100), c.waitResult);
  EXPECT_EQ(GetLastError(), c.error);
  HANDLE handle = CreateFileW(c.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  EXPECT_EQ(GetLastError(), c.error);
  EXPECT_EQ(handle != INVALID_HANDLE_VALUE, c.error == ERROR_SUCCESS);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

INSTANTIATE_TEST_SUITE_P(
    Pipes, PipeNames,
    ::testing::Values(
        PipeNameCase{"Existing", kPipePath, TRUE, ERROR_SUCCESS},
        PipeNameCase{"PrefixInAnyCase", L"\\\\.\\PIPE\\winapi-test", TRUE, ERROR_SUCCESS},
        PipeNameCase{"Missing", L"\\\\.\\pipe\\absent", FALSE, ERROR_FILE_NOT_FOUND},
        PipeNameCase{"EmptyName", L"\\\\.\\pipe\\", FALSE, ERROR_INVALID_NAME},
        PipeNameCase{"SlashInName", L"\\\\.\\pipe\\a/winapi-test", FALSE, ERROR_FILE_NOT_FOUND},
        PipeNameCase{"BackslashInName", L"\\\\.\\pipe\\a\\winapi-test", FALSE,
                     ERROR_FILE_NOT_FOUND}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PipeHandles, ReadPendsUntilDataArrivesThenSignalsItsEvent) {
  Request request;
  char buffer[16];
  StartPendingRead(request, buffer, sizeof(buffer));
  DWORD bytes = 99;
  EXPECT_FALSE(GetOverlappedResult(client, &request.record, &bytes, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
  EXPECT_FALSE(request.Signalled());

  ASSERT_TRUE(peer.Send("ping"));
  EXPECT_TRUE(request.Signalled(10000));
  EXPECT_EQ(Finish(request, bytes), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(std::string(buffer, bytes), "ping");
}

TEST_F(PipeHandles, ReadOfDataAlreadyThereCompletesAtOnce) {
  ASSERT_TRUE(peer.Send("ready"));
  Request request;
  char buffer[16];
  DWORD bytes = 0;
  EXPECT_TRUE(ReadFile(client, buffer, sizeof(buffer), &bytes, &request.record));
  EXPECT_EQ(std::string(buffer, bytes), "ready");
  EXPECT_TRUE(request.Signalled());
}

TEST_F(PipeHandles, ServerClosingBreaksReadsAndWrites) {
  Request pending;
  char buffer[16];
  StartPendingRead(pending, buffer, sizeof(buffer));
  peer.Close();
  DWORD bytes = 99;
  EXPECT_EQ(Finish(pending, bytes), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  EXPECT_EQ(bytes, 0u);

  Request again;
  EXPECT_FALSE(ReadFile(client, buffer, sizeof(buffer), &bytes, &again.record));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));

  Request write;
  EXPECT_FALSE(WriteFile(client, "x", 1, &bytes, &write.record));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
}

TEST_F(PipeHandles, CancelEndsOneOrEveryPendingTransfer) {
  Request first;
  Request second;
  char firstBuffer[16];
  char secondBuffer[16];
  StartPendingRead(first, firstBuffer, sizeof(firstBuffer));
  StartPendingRead(second, secondBuffer, sizeof(secondBuffer));

  EXPECT_TRUE(CancelIoEx(client, &second.record));
  DWORD bytes = 0;
  EXPECT_EQ(Finish(second, bytes), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_FALSE(first.Signalled());

  std::thread canceller([this] { EXPECT_TRUE(CancelIoEx(client, nullptr)); });
  canceller.join();
  EXPECT_EQ(Finish(first, bytes), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_FALSE(CancelIoEx(client, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
}

TEST_F(PipeHandles, CancelReachesABlockingReadOfAnotherThread) {
  HANDLE blocking =
      CreateFileW(kPipePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(blocking, INVALID_HANDLE_VALUE);
  PipeServerConnection blockingPeer = server.Accept(10s);
  DWORD error = ERROR_SUCCESS;
  std::thread reader([&] {
    char buffer[16];
    DWORD bytes = 0;
    if (!ReadFile(blocking, buffer, sizeof(buffer), &bytes, nullptr)) error = GetLastError();
  });
  // The read is there to cancel once it has started.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!CancelIoEx(blocking, nullptr) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  reader.join();
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  CloseHandle(blocking);
}

TEST_F(PipeHandles, LargeWritePendsUntilTheServerReadsItAll) {
  const std::string message(4 << 20, 'w');
  Request request;
  DWORD bytes = 0;
  EXPECT_FALSE(WriteFile(client, message.data(), static_cast<DWORD>(message.size()), &bytes,
                         &request.record));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  EXPECT_EQ(peer.ReadBytes(message.size(), 30s), message);
  EXPECT_EQ(Finish(request, bytes), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(bytes, message.size());
}

TEST_F(PipeHandles, ClosingTheHandleAbortsItsPendingRead) {
  Request request;
  char buffer[16];
  StartPendingRead(request, buffer, sizeof(buffer));
  ASSERT_TRUE(CloseHandle(client));
  EXPECT_TRUE(request.Signalled(10000));
  DWORD bytes = 0;
  EXPECT_EQ(Finish(request, bytes), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  client = INVALID_HANDLE_VALUE;
  EXPECT_TRUE(peer.WaitForClientClose(10s));
}

TEST_F(PipeHandles, WriteRefusedOnReadOnlyHandleLeavesNothingPending) {
  HANDLE readOnly = CreateFileW(kPipePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
  Request request;
  DWORD bytes = 0;
  EXPECT_FALSE(WriteFile(readOnly, "x", 1, &bytes, &request.record));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Waiting on the record returns the refusal instead of blocking.
  EXPECT_FALSE(GetOverlappedResult(readOnly, &request.record, &bytes, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(readOnly);
}

struct HandleStateCase {
  const char* name;
  DWORD mode;
  bool withCollectionCount;
  BOOL result;
};

class HandleStates : public PipeHandles, public ::testing::WithParamInterface<HandleStateCase> {};

TEST_P(HandleStates, OnlyBlockingByteModeIsAccepted) {
  DWORD mode = GetParam().mode;
  DWORD count = 1;
  EXPECT_EQ(SetNamedPipeHandleState(client, &mode,
                                    GetParam().withCollectionCount ? &count : nullptr, nullptr),
            GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Pipes, HandleStates,
    ::testing::Values(HandleStateCase{"ByteMode", PIPE_READMODE_BYTE, false, TRUE},
                      HandleStateCase{"MessageMode", PIPE_READMODE_MESSAGE, false, FALSE},
                      HandleStateCase{"NoWait", PIPE_READMODE_BYTE | PIPE_NOWAIT, false, FALSE},
                      HandleStateCase{"CollectionCount", PIPE_READMODE_BYTE, true, FALSE}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
