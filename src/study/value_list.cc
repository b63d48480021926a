#include "study/value_list.h"

#include <cmath>

#include "support/failure.h"
#include "support/input_error.h"
#include "support/number_text.h"
#include "support/real.h"
#include "support/text_split.h"

namespace zelmora {

namespace {

// The parts of text between separators, each without its blanks.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts = SplitText(text, separator);
  for (std::string_view& part : parts) part = TrimBlanks(part);
  return parts;
}

Real NumberOf(std::string_view text, bool whole) {
  CheckNumberText(text, whole);
  return whole ? static_cast<Real>(ParseIntText(text).value) : ParseRealText(text).value;
}

void CheckCount(Real count) {
  if (count > static_cast<Real>(kMostValues)) {
    throw InputError("a range of more than " + std::to_string(kMostValues) + " values");
  }
}

}  // namespace

void CheckNumberText(std::string_view text, bool whole) {
  const std::string quoted = "'" + std::string(text) + "'";
  if (text.empty()) throw InputError("an empty value");
  int error_position = 0;
  try {
    error_position = whole ? ParseIntText(text).error_position : ParseRealText(text).error_position;
  } catch (const Failure&) {
    throw InputError(quoted + " lies beyond the range of numbers");
  }
  if (error_position != 0)
    throw InputError(quoted + (whole ? " is not a whole number" : " is not a number"));
}

std::vector<std::string> RangeValues(std::string_view from_text, std::string_view to_text,
                                     std::string_view step_text, bool whole) {
  const Real from = NumberOf(from_text, whole);
  const Real to = NumberOf(to_text, whole);
  const Real step = NumberOf(step_text, whole);
  if (step == 0) throw InputError("a range with a step of 0");
  if ((to - from) / step < 0) {
    throw InputError("a range whose step leads away from its end: " + std::string(from_text) + ":" +
                     std::string(to_text) + ":" + std::string(step_text));
  }
  // Within a rounding of the step, `to` itself belongs to the range.
  const Real count = std::floor((to - from) / step + 1e-9L) + 1;
  CheckCount(count);
  std::vector<std::string> values;
  for (int64_t i = 0; i < static_cast<int64_t>(count); ++i) {
    const Real value = from + i * step;
    values.push_back(whole ? std::to_string(static_cast<int64_t>(value)) : RealText(value, "."));
  }
  return values;
}

std::vector<std::string> ExpandValues(std::string_view written, bool whole) {
  const std::vector<std::string_view> range = Split(written, ':');
  if (range.size() == 3) return RangeValues(range[0], range[1], range[2], whole);
  if (range.size() != 1) {
    throw InputError("'" + std::string(written) +
                     "' is neither a value, a list a,b,c nor a range from:to:step");
  }
  std::vector<std::string> values;
  for (const std::string_view value : Split(written, ',')) {
    CheckNumberText(value, whole);
    values.emplace_back(value);
  }
  if (values.size() > kMostValues) CheckCount(static_cast<Real>(values.size()));
  return values;
}

}  // namespace zelmora
