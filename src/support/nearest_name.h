// The name a user most likely meant when a typed name is none of those known.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmora {

// The name of names nearest to typed by edits (a letter added, dropped, changed, or two
// neighbours swapped), when it is within two edits and within a third of typed's length
// (at least one edit); the first such in names on a tie. Nothing when none is that near.
[[nodiscard]] std::optional<std::string> NearestName(std::string_view typed,
                                                     const std::vector<std::string>& names);

// "; did you mean 'name'?" for NearestName, or "" when none is near.
[[nodiscard]] std::string DidYouMean(std::string_view typed, const std::vector<std::string>& names);

}  // namespace zelmora
