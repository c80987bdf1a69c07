// The process's resident memory, for the load drivers' before-and-after figures.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

// VmRSS of /proc/self/status in bytes; 0 when it cannot be read.
inline size_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      size_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
    status.ignore(1 << 20, '\n');
  }
  return 0;
}
