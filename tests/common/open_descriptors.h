// How many file descriptors this process holds open, to show that nothing leaks one.
#pragma once

#include <filesystem>

namespace zelmora::testing {

inline int OpenDescriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace zelmora::testing
