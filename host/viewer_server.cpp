#include "viewer_server.h"

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace demo_host {
namespace {

namespace fs = std::filesystem;

const char* ContentType(const fs::path& file) {
  const std::string extension = file.extension().string();
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"}};
  for (const auto& [known, type] : types) {
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

// Whether the canonical path lies inside the canonical directory.
bool Inside(const fs::path& path, const fs::path& directory) {
  const auto [end, _] = std::mismatch(directory.begin(), directory.end(), path.begin(), path.end());
  return end == directory.end();
}

}  // namespace

ViewerServer::ViewerServer(const std::string& directory, std::string configJson,
                           std::function<std::string()> state)
    : configJson(std::move(configJson)),
      state(std::move(state)),
      server(std::make_unique<httplib::Server>()) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(directory, error);
  if (error) canonical = fs::path(directory).lexically_normal();
  if (canonical.filename().empty()) canonical = canonical.parent_path();
  this->directory = canonical.string();
}

ViewerServer::~ViewerServer() { Stop(); }

// The request path as decoded by the server, below the directory: no "..", no absolute path, no
// link that leads out of it.
void ViewerServer::ServeFile(const std::string& path, std::string& body, std::string& type,
                             int& status) const {
  status = 404;
  type = "text/plain; charset=utf-8";
  body = "not found\n";
  std::string relative = path.empty() || path == "/" ? "index.html" : path.substr(1);
  const fs::path requested(relative);
  const bool refused = relative.find('\0') != std::string::npos || requested.is_absolute() ||
                       requested.has_root_name() || relative.find('\\') != std::string::npos ||
                       std::any_of(requested.begin(), requested.end(),
                                   [](const fs::path& part) { return part == ".."; });
  std::error_code error;
  const fs::path file = fs::weakly_canonical(fs::path(directory) / requested, error);
  if (refused || error || !Inside(file, directory)) {
    status = 403;
    body = "refused: outside the viewer directory\n";
    return;
  }
  if (!fs::is_regular_file(file, error)) return;
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return;
  std::ostringstream content;
  content << stream.rdbuf();
  body = content.str();
  type = ContentType(file);
  status = 200;
}

int ViewerServer::Start(int port) {
  server->Get("/config.json", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(configJson, "application/json");
  });
  server->Get("/state", [this](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(state(), "application/json");
  });
  server->Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
    std::string body, type;
    int status = 404;
    ServeFile(request.path, body, type, status);
    response.status = status;
    response.set_content(body, type.c_str());
  });
  const int bound = port == 0 ? server->bind_to_any_port("127.0.0.1")
                    : server->bind_to_port("127.0.0.1", port) ? port
                                                              : -1;
  if (bound <= 0) return 0;
  thread = std::thread([this] { server->listen_after_bind(); });
  return bound;
}

void ViewerServer::Stop() {
  if (!thread.joinable()) return;
  server->stop();
  thread.join();
}

}  // namespace demo_host
