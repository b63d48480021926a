// The values a study gives one parameter, as written in a study file or on the command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelmora {

// The most values one parameter may list.
inline constexpr size_t kMostValues = 1'000'000;

// The texts of the values of `written`: "v" one value, "a,b,c" a list, "from:to:step" the
// values from, from + step, … up to to (inclusive, within a rounding of the step). Blanks
// around a value are dropped. whole asks for whole numbers. A range's values are written with
// at most 15 significant digits, so 0.1:0.5:0.1 gives 0.1, 0.2, 0.3, 0.4, 0.5.
//
// Raises InputError (its message names no place) for an empty list or value, a text that
// is not a number (or not a whole one), a step of 0, a step whose sign leads away from `to`,
// and more than kMostValues values.
[[nodiscard]] std::vector<std::string> ExpandValues(std::string_view written, bool whole);

// The values from, from + step, … up to to, as ExpandValues gives them for "from:to:step".
[[nodiscard]] std::vector<std::string> RangeValues(std::string_view from, std::string_view to,
                                                   std::string_view step, bool whole);

// Raises InputError unless text is a correct number (whole: a whole one).
void CheckNumberText(std::string_view text, bool whole);

}  // namespace zelmora
