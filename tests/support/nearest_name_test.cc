#include "support/nearest_name.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

TEST(NearestName, SuggestsANameWithinAFewEditsAndNothingFarther) {
  const std::vector<std::string> keys = {"speed", "net_length", "soak_hours", "seed", "safe"};
  const struct {
    std::string typed;
    std::optional<std::string> nearest;
  } cases[] = {
      {"net_lenght", "net_length"},  // two neighbours swapped: one edit
      {"netlength", "net_length"},   // one dropped
      {"soak_hour", "soak_hours"},
      {"spede", "speed"},
      {"sead", "seed"},  // one changed; "safe" is two away
      {"colour", std::nullopt},
      {"s", std::nullopt},            // one letter: one edit at most, and every key is farther
      {"net_lngth_m", std::nullopt},  // three edits
  };
  for (const auto& c : cases) EXPECT_EQ(NearestName(c.typed, keys), c.nearest) << c.typed;
  EXPECT_EQ(DidYouMean("spede", keys), "; did you mean 'speed'?");
  EXPECT_EQ(DidYouMean("colour", keys), "");
}

}  // namespace
}  // namespace zelmora
