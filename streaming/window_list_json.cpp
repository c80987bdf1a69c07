#include "window_list_json.h"

#include "json_escape.h"

namespace vistrel {
namespace {

void AddText(std::string& out, const char* key, const std::string& value) {
  out += ",\"";
  out += key;
  out += "\":\"";
  out += EscapeJsonText(value);
  out += '"';
}

void AddNumber(std::string& out, const char* key, long long value) {
  out += ",\"";
  out += key;
  out += "\":";
  out += std::to_string(value);
}

}  // namespace

std::string EscapeJsonText(const std::string& text) { return EscapeSdpText(text); }

std::string WindowListToJson(const std::vector<WindowInfo>& windows) {
  std::string out = "[";
  for (size_t i = 0; i < windows.size(); ++i) {
    const WindowInfo& window = windows[i];
    if (i > 0) out += ',';
    out += "{\"id\":" + std::to_string(window.id);
    AddNumber(out, "pid", window.pid);
    AddText(out, "owner", window.owner);
    AddText(out, "title", window.title);
    AddNumber(out, "x", window.x);
    AddNumber(out, "y", window.y);
    AddNumber(out, "w", window.w);
    AddNumber(out, "h", window.h);
    AddNumber(out, "layer", window.layer);
    out += window.onScreen ? ",\"onScreen\":true" : ",\"onScreen\":false";
    if (!window.viewType.empty()) AddText(out, "viewType", window.viewType);
    if (!window.typeName.empty()) AddText(out, "typeName", window.typeName);
    if (window.docked) out += ",\"docked\":true";
    if (window.sw >= 1 && window.sh >= 1) {
      AddNumber(out, "sx", window.sx);
      AddNumber(out, "sy", window.sy);
      AddNumber(out, "sw", window.sw);
      AddNumber(out, "sh", window.sh);
    }
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace vistrel
