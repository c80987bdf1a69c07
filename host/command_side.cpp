#include "command_side.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "host_log.h"

namespace demo_host {
namespace {

// Commands and responses larger than this are refused by the server, so the buffer never needs more.
constexpr int32_t MaxMessageBytes = 1 << 20;

using Json = nlohmann::json;

std::string Dump(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Failure(const std::string& error) {
  return Dump({{"success", false}, {"error", error}});
}

}  // namespace

CommandSide::CommandSide(const CordaneApi& api, std::function<std::string()> state)
    : api(api), state(std::move(state)), buffer(4096) {}

int CommandSide::Start(const std::string& projectPath, const std::string& statusFilePath,
                       int streamPort) {
  api.setLogCallback(&CordaneLog);
  return api.startBridge(0, MaxMessageBytes, statusFilePath.c_str(), projectPath.c_str(), 0,
                         streamPort);
}

void CommandSide::Stop() { api.stop(); }

std::vector<std::string> CommandSide::RunPending(int64_t tick) {
  std::vector<std::string> lines;
  for (;;) {
    uint64_t id = 0;
    int32_t length = 0;
    if (api.tryDequeueCommand(&id, buffer.data(), static_cast<int32_t>(buffer.size()), &length) !=
        1) {
      // A command longer than the buffer stays first in the queue: take it again with more room.
      if (length <= static_cast<int32_t>(buffer.size())) return lines;
      buffer.resize(static_cast<size_t>(length));
      continue;
    }
    // Not ours to run now: processing was paused in between.
    if (api.tryBeginCommand(id) != 1) continue;
    const std::string command(buffer.data(), static_cast<size_t>(length));
    std::string type;
    const std::string response = Execute(command, tick, type);
    api.enqueueResponse(id, response.data(), static_cast<int32_t>(response.size()));
    ++executed;
    HostLog("command " + std::to_string(id) + " (" + type +
            ") answered: " + response.substr(0, 200));
    lines.push_back("Command " + type + " answered");
  }
}

std::string CommandSide::Execute(const std::string& command, int64_t tick,
                                 std::string& type) const {
  type = "?";
  const Json json = Json::parse(command, nullptr, false);
  if (!json.is_object() || !json.contains("type") || !json["type"].is_string())
    return Failure("a command is a JSON object with a string member \"type\"");
  type = json["type"].get<std::string>();
  if (type == "ping")
    return Dump({{"success", true}, {"message", "pong"}, {"data", {{"tick", tick}}}});
  if (type == "echo")
    return Dump({{"success", true}, {"message", "echo"}, {"data", json.value("params", Json())}});
  if (type == "get_state")
    return Dump({{"success", true}, {"message", "host state"}, {"data", Json::parse(state())}});
  return Failure("unknown command type '" + type + "' (this host runs ping, echo and get_state)");
}

}  // namespace demo_host
