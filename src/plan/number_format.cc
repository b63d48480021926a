#include "plan/number_format.h"

#include <charconv>

namespace zelmora::plan {

std::string ReadableText(double x) {
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

}  // namespace zelmora::plan
