#include "cli/seed_text.h"

#include <charconv>

namespace zelmora::cli {

std::optional<uint64_t> ParseSeedText(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  uint64_t seed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return seed;
}

}  // namespace zelmora::cli
