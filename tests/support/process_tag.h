// A random tag of this test process, for the names of things that test processes running side by
// side must not share: pipes (one namespace for the whole machine on Windows), files, folders.
#pragma once

#include <random>
#include <string>

inline const std::string& ProcessTag() {
  static const std::string tag = std::to_string(std::random_device()());
  return tag;
}
