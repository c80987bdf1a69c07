// The managed side of the command server: starts it with the project path, and on the main loop
// takes the commands that outside tools sent, runs them and hands back their responses.
//
// Commands are JSON objects whose "type" names them (the server itself answers the bare "ping"
// keep-alive and the project-root query):
//   {"type":"ping"}                        {"success":true,"message":"pong","data":{"tick":<n>}}
//   {"type":"echo","params":<any>}         {"success":true,"message":"echo","data":<params>}
//   {"type":"get_state"}                   {"success":true,"message":"host state","data":<state>}
// Anything else is answered with {"success":false,"error":"..."}.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library_exports.h"

namespace demo_host {

class CommandSide {
 public:
  // state: the host's state JSON, for "get_state".
  CommandSide(const CordaneApi& api, std::function<std::string()> state);

  // The bound port, or the negative code of CDT_StartBridge.
  int Start(const std::string& projectPath, const std::string& statusFilePath, int streamPort);
  void Stop();

  // Runs every command waiting; returns a console line for each.
  std::vector<std::string> RunPending(int64_t tick);
  int64_t Executed() const { return executed; }

  // The response to one command text; type is set to the command's type, or "?" when it has none.
  std::string Execute(const std::string& command, int64_t tick, std::string& type) const;

 private:
  const CordaneApi& api;
  std::function<std::string()> state;
  std::vector<char> buffer;
  int64_t executed = 0;
};

}  // namespace demo_host
