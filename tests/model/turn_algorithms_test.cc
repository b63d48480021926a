#include "model/turn_algorithms.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

TEST(TurnAlgorithms, NameEachAlgorithmOnceBothWays) {
  for (const TurnAlgorithmInfo& info : kTurnAlgorithms) {
    EXPECT_EQ(AlgorithmName(info.algorithm), info.name);
    EXPECT_EQ(AlgorithmByName(info.name), info.algorithm);
  }
  EXPECT_EQ(AlgorithmByName("ahead"), TurnAheadBias);
  EXPECT_EQ(AlgorithmByName("Ahead"), std::nullopt);
  EXPECT_EQ(AlgorithmByName(""), std::nullopt);
  EXPECT_THROW((void)AlgorithmName(3), std::out_of_range);
  EXPECT_EQ(AlgorithmNameList(), "random, ahead or directional");
}

}  // namespace
}  // namespace zelmora
