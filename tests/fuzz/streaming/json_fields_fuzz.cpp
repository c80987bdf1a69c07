// Every reader over a body a page could post, with the keys the routes look for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "json_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* key : {"fps", "width", "dpr", "type", "sdp", "candidate", "codec"}) {
    vistrel::JsonGetInt(text, key, 0);
    vistrel::JsonGetFloat(text, key, 0);
    vistrel::JsonGetDouble(text, key, 0);
    vistrel::JsonGetString(text, key);
    vistrel::JsonGetStringUnescaped(text, key);
  }
  return 0;
}
