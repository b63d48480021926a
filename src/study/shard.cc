#include "study/shard.h"

#include "support/input_error.h"
#include "support/number_text.h"

namespace zelmora {

namespace {

bool WholeOf(std::string_view text, int64_t& value) {
  const std::optional<int64_t> parsed = ParseNumber<int64_t>(text);
  if (parsed) value = *parsed;
  return parsed.has_value();
}

}  // namespace

Shard ParseShard(std::string_view text) {
  const size_t slash = text.find('/');
  Shard shard;
  if (slash == std::string_view::npos || !WholeOf(text.substr(0, slash), shard.index) ||
      !WholeOf(text.substr(slash + 1), shard.count) || shard.count < 1 || shard.count > 1'000'000 ||
      shard.index < 1 || shard.index > shard.count) {
    throw InputError("a shard is K/N with 1 <= K <= N (N at most 1000000), not '" +
                     std::string(text) + "'");
  }
  return shard;
}

}  // namespace zelmora
