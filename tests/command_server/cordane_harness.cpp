#include "cordane_harness.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "process_tag.h"

namespace cordane_test {

std::string CordaneApi::ClientsJson() {
  std::vector<char> buffer(1 << 16);
  int32_t length = 0;
  if (CDT_GetClientsJson(buffer.data(), static_cast<int32_t>(buffer.size()), &length) != 1)
    return {};
  return std::string(buffer.data(), static_cast<size_t>(length));
}

std::optional<CordaneApi::Command> CordaneApi::DequeueCommand(std::chrono::milliseconds wait) {
  std::vector<char> buffer(1 << 20);
  Command command{};
  int32_t length = 0;
  bool got = WaitUntil(
      [&] {
        return CDT_TryDequeueCommand(&command.id, buffer.data(),
                                     static_cast<int32_t>(buffer.size()), &length) == 1;
      },
      wait);
  if (!got) return std::nullopt;
  command.json.assign(buffer.data(), static_cast<size_t>(length));
  return command;
}

std::unique_ptr<TcpClient> TcpClient::Connect(int port, Family family, const char* host,
                                              const char* source) {
  const bool v6 = family == Family::IPv6;
  const test_sockets::Socket socket = test_sockets::OpenStream(v6 ? AF_INET6 : AF_INET);
  if (socket == test_sockets::kNoSocket) throw std::runtime_error("socket");
  int one = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  sockaddr_storage address{};
  socklen_t length;
  auto fill = [&](const char* text, sockaddr_storage* out) {
    if (v6) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(out);
      in6->sin6_family = AF_INET6;
      in6->sin6_port = htons(static_cast<uint16_t>(port));
      inet_pton(AF_INET6, text ? text : "::1", &in6->sin6_addr);
      return static_cast<socklen_t>(sizeof *in6);
    }
    auto* in = reinterpret_cast<sockaddr_in*>(out);
    in->sin_family = AF_INET;
    in->sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, text ? text : "127.0.0.1", &in->sin_addr);
    return static_cast<socklen_t>(sizeof *in);
  };
  if (source != nullptr) {
    sockaddr_storage local{};
    socklen_t localLength = fill(source, &local);
    reinterpret_cast<sockaddr_in*>(&local)->sin_port = 0;  // same offset in both families
    if (bind(socket, reinterpret_cast<sockaddr*>(&local), localLength) != 0) {
      test_sockets::CloseSocket(socket);
      throw std::runtime_error("bind source");
    }
  }
  length = fill(host, &address);
  if (connect(socket, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    test_sockets::CloseSocket(socket);
    throw std::runtime_error("connect");
  }
  return std::unique_ptr<TcpClient>(new TcpClient(socket, family));
}

TcpClient::~TcpClient() { test_sockets::CloseSocket(socket); }

bool TcpClient::ReadExactly(char* buffer, size_t count, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (count > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{socket, POLLIN, 0};
    if (test_sockets::Poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    const auto n = recv(socket, buffer, static_cast<int>(count), 0);
    if (n <= 0) return false;
    buffer += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

std::string TcpClient::ReadGreeting() {
  std::string line;
  char c;
  while (ReadExactly(&c, 1, kWait)) {
    line += c;
    if (c == '\n') break;
  }
  return line;
}

void TcpClient::SendRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n =
        send(socket, bytes.data(), static_cast<int>(bytes.size()), test_sockets::kNoSignal);
    if (n <= 0) return;  // the server closed: the test sees it on its next read
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string FrameHeader(uint64_t length) {
  std::string header(8, '\0');
  for (int i = 7; i >= 0; --i, length >>= 8)
    header[static_cast<size_t>(i)] = static_cast<char>(length & 0xFF);
  return header;
}

void TcpClient::SendFrame(std::string_view payload) {
  std::string frame = FrameHeader(payload.size());
  frame += payload;
  SendRaw(frame);
}

std::optional<std::string> TcpClient::ReadFrame(std::chrono::milliseconds wait) {
  unsigned char header[8];
  if (!ReadExactly(reinterpret_cast<char*>(header), 8, wait)) return std::nullopt;
  uint64_t length = 0;
  for (unsigned char b : header) length = (length << 8) | b;
  std::string payload(length, '\0');
  if (!ReadExactly(payload.data(), payload.size(), kWait)) return std::nullopt;
  return payload;
}

void TcpClient::Sync() {
  SendFrame("ping");
  for (;;) {
    std::optional<std::string> frame = ReadFrame();
    ASSERT_TRUE(frame.has_value()) << "no pong";
    if (*frame == R"({"success":true,"message":"pong"})") return;
  }
}

bool TcpClient::WaitClosed() {
  pollfd p{socket, POLLIN, 0};
  if (test_sockets::Poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kWait).count())) <= 0)
    return false;
  char c;
  return recv(socket, &c, 1, 0) <= 0;
}

int TcpClient::LocalPort() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);  // same offset in both families
}

std::string TcpClient::Endpoint() const {
  return std::string(family == Family::IPv6 ? "::1:" : "::ffff:127.0.0.1:") +
         std::to_string(LocalPort());
}

namespace {

std::mutex logMutex;
std::condition_variable logChanged;
std::vector<std::string> logLines;

}  // namespace

void LogRecorder::Callback(int32_t level, const char* text) {
  {
    std::lock_guard lock(logMutex);
    logLines.push_back(std::to_string(level) + " " + text);
  }
  logChanged.notify_all();
}

std::vector<std::string> LogRecorder::Lines() {
  std::lock_guard lock(logMutex);
  return logLines;
}

bool LogRecorder::WaitForLine(const std::string& line) {
  std::unique_lock lock(logMutex);
  return logChanged.wait_for(lock, kWait, [&] {
    for (const std::string& l : logLines) {
      if (l == line) return true;
    }
    return false;
  });
}

void LogRecorder::Clear() {
  std::lock_guard lock(logMutex);
  logLines.clear();
}

HostThread::HostThread(CordaneApi& api, Handler handler)
    : thread([this, &api, handler = std::move(handler)] {
        std::vector<char> buffer(1 << 20);
        while (!stop.load()) {
          uint64_t id = 0;
          int32_t length = 0;
          if (api.CDT_TryDequeueCommand(&id, buffer.data(), static_cast<int32_t>(buffer.size()),
                                        &length) != 1) {
            std::this_thread::sleep_for(1ms);
            continue;
          }
          if (api.CDT_TryBeginCommand(id) != 1) continue;
          const std::string response =
              handler(std::string(buffer.data(), static_cast<size_t>(length)));
          api.CDT_EnqueueResponse(id, response.data(), static_cast<int32_t>(response.size()));
        }
      }) {}

HostThread::~HostThread() {
  stop.store(true);
  thread.join();
}

std::string UniqueTempPath(const std::string& stem) {
  // Tests run side by side: the name holds this process's tag.
  static std::atomic<int> counter{0};
  const std::string name =
      "cordane-" + stem + "-" + ProcessTag() + "-" + std::to_string(counter.fetch_add(1)) + ".json";
  return (std::filesystem::temp_directory_path() / name).string();
}

std::optional<std::string> ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace cordane_test
