// Texts cut at a separator.
#pragma once

#include <string_view>
#include <vector>

namespace zelmora {

// The parts of text between separators, in order: n separators give n + 1 parts, empty ones
// included ("a,,b" gives "a", "", "b"; "" gives one empty part). The parts view text.
[[nodiscard]] std::vector<std::string_view> SplitText(std::string_view text, char separator);

// text without the blanks (spaces) at its start and end.
[[nodiscard]] std::string_view TrimBlanks(std::string_view text);

}  // namespace zelmora
