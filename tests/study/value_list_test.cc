#include "study/value_list.h"

#include <gtest/gtest.h>

#include "common/expect_input_error.h"

namespace zelmora {
namespace {

using Values = std::vector<std::string>;

TEST(ExpandValues, ReadsValuesListsAndRanges) {
  const struct {
    const char* written;
    bool whole;
    Values values;
  } cases[] = {
      {"2500", true, {"2500"}},
      {"1000, 2500,5000", true, {"1000", "2500", "5000"}},
      {"12:24:4", false, {"12", "16", "20", "24"}},
      {"0.1:0.5:0.1", false, {"0.1", "0.2", "0.3", "0.4", "0.5"}},  // no 0.30000000000000004
      {"100:0:-25", true, {"100", "75", "50", "25", "0"}},
      {"0:10:4", true, {"0", "4", "8"}},  // the end need not be hit
      {"5:5:1", true, {"5"}},
      {"1.5", false, {"1.5"}},
      {"1e-2", false, {"1e-2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandValues(c.written, c.whole), c.values) << c.written;
}

TEST(ExpandValues, RefusesWhatIsNotAListOfNumbers) {
  const struct {
    const char* written;
    bool whole;
    const char* message;
  } cases[] = {
      {"", true, "an empty value"},
      {"1,,2", true, "an empty value"},
      {"2.5", true, "'2.5' is not a whole number"},
      {"fast", false, "'fast' is not a number"},
      {"1:5:0", true, "a range with a step of 0"},
      {"5:1:1", true, "a range whose step leads away from its end: 5:1:1"},
      {"1:5", true, "'1:5' is neither a value, a list a,b,c nor a range from:to:step"},
      {"0:2000000:1", true, "a range of more than 1000000 values"},
  };
  for (const auto& c : cases) EXPECT_INPUT_ERROR(ExpandValues(c.written, c.whole), c.message);
}

}  // namespace
}  // namespace zelmora
