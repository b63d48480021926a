// The text of a random seed on the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelmora::cli {

// A seed is written as decimal digits only, from 0 to 18446744073709551615: no sign, no blanks,
// not empty. Returns nothing for any other text, so that a mistyped seed is refused rather than
// read as another number.
std::optional<uint64_t> ParseSeedText(std::string_view text);

}  // namespace zelmora::cli
