// Black-box fixture: loads Tessock by its plain name, as the managed side does, records its log
// lines, and runs a pipe server (on Linux on the Unix socket under a TMPDIR of the test's own).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "loaded_library.h"
#include "log_recorder.h"
#include "process_tag.h"
#include "scoped_tmpdir.h"
#include "unix_pipe_server.h"
#include "wait_until.h"

using namespace std::chrono_literals;

// Of this process alone: on Windows every pipe name is seen by the whole machine.
inline const std::string kPipeNameText = "editor-bridge-" + ProcessTag();
inline const char* const kPipeName = kPipeNameText.c_str();

struct TessockApi {
  explicit TessockApi(const LoadedLibrary& library)
      : StartClient(library.Get<int32_t(const char*)>("TSK_StartClient")),
        StopClient(library.Get<void()>("TSK_StopClient")),
        SendMessage(library.Get<int32_t(const char*, int32_t)>("TSK_SendMessage")),
        TryDequeueMessage(library.Get<int32_t(char*, int32_t, int32_t*)>("TSK_TryDequeueMessage")),
        IsConnected(library.Get<int32_t()>("TSK_IsConnected")),
        IsRunning(library.Get<int32_t()>("TSK_IsRunning")),
        SetLogCallback(library.Get<void(void (*)(int32_t, const char*))>("TSK_SetLogCallback")) {}

  int32_t (*StartClient)(const char*);
  void (*StopClient)();
  int32_t (*SendMessage)(const char*, int32_t);
  int32_t (*TryDequeueMessage)(char*, int32_t, int32_t*);
  int32_t (*IsConnected)();
  int32_t (*IsRunning)();
  void (*SetLogCallback)(void (*)(int32_t, const char*));
};

using test_support::LogLine;
using test_support::LogRecorder;
using test_support::WaitUntil;

inline const LogLine kStarted{
    0, std::string("TSK: client started for pipe \\\\.\\pipe\\") + kPipeName};
inline const LogLine kConnected{0, "TSK: connected to Tauri server"};
inline const LogLine kDisconnected{0, "TSK: disconnected, will retry"};
inline const LogLine kStopped{0, "TSK: client stopped"};
inline const LogLine kQueueFull{1, "TSK: inbound queue full, dropping oldest messages"};
inline const LogLine kWriteFailed{1, "TSK: SendMessage WriteFile failed"};
inline const LogLine kOtherName{
    1, "TSK: Start called while already running with different pipe name; ignoring"};
inline const LogLine kEmptyName{2, "TSK: Start called with empty pipe name"};

// Runs a call that must return; a hang fails the test process at once instead of at its time-out.
template <class Call>
void ReturnsWithin(std::chrono::milliseconds limit, Call call) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([call, done] {
    call();
    done->set_value();
  }).detach();
  if (finished.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "call did not return within %lld ms\n",
                 static_cast<long long>(limit.count()));
    std::_Exit(1);
  }
}

class TessockTest : public ::testing::Test {
 protected:
  void SetUp() override { api->SetLogCallback(&LogRecorder::Callback); }
  void TearDown() override {
    if (api) {
      api->StopClient();
      api->SetLogCallback(nullptr);
    }
  }

  TessockApi& Api() { return *api; }

  // Unloads the library; Reload brings a fresh copy.
  void Unload() {
    api.reset();
    library.reset();
  }
  void Reload() {
    library = std::make_unique<LoadedLibrary>("Tessock");
    api = std::make_unique<TessockApi>(*library);
    api->SetLogCallback(&LogRecorder::Callback);
  }

  // Starts the client and takes its connection, once the client has logged it.
  PipeServerConnection StartAndAccept() {
    const int connectionsBefore = LogRecorder::Instance().Count(kConnected);
    EXPECT_EQ(Api().StartClient(kPipeName), 1);
    PipeServerConnection connection = server->Accept(10s);
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_TRUE(LogRecorder::Instance().WaitFor(kConnected, connectionsBefore + 1));
    EXPECT_EQ(Api().IsConnected(), 1);
    return connection;
  }

  // The next received message, polled through the export.
  std::optional<std::string> Dequeue(std::chrono::milliseconds timeout = 10s) {
    std::string buffer(64, '\0');
    std::optional<std::string> message;
    WaitUntil(
        [&] {
          int32_t length = 0;
          if (Api().TryDequeueMessage(buffer.data(), static_cast<int32_t>(buffer.size()),
                                      &length)) {
            message = buffer.substr(0, static_cast<size_t>(length));
            return true;
          }
          if (length > static_cast<int32_t>(buffer.size()))
            buffer.resize(static_cast<size_t>(length));
          return false;
        },
        timeout);
    return message;
  }

  // The size of the oldest queued message, left queued when longer than one byte; 0 when none is
  // queued (which re-arms the queue-full warning, as any dequeue that finds the queue empty does).
  int32_t PeekLength() {
    char byte;
    int32_t length = 0;
    Api().TryDequeueMessage(&byte, 1, &length);
    return length;
  }

  PipeServer& Server() { return *server; }
  void StartServer() { server = std::make_unique<PipeServer>(kPipeName); }
  void RemoveServer() { server.reset(); }

 private:
  ScopedTmpdir tmpdir;  // first: TMPDIR is in place before the library runs
  std::unique_ptr<LoadedLibrary> library = std::make_unique<LoadedLibrary>("Tessock");
  std::unique_ptr<TessockApi> api = std::make_unique<TessockApi>(*library);
  std::unique_ptr<PipeServer> server = std::make_unique<PipeServer>(kPipeName);
};
