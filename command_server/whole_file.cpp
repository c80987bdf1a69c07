#include "status_file.h"

namespace cordane {

void WriteWholeFile(const std::string&, const std::string&) {}

}  // namespace cordane
