#include "study/trial_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace zelmora {
namespace {

TEST(TrialStream, StartsFromThePhiloxBlockOfItsTrial) {
  // Philox4x32-10 of counter 0 under key 0 is 6627e8d5 e169c58d bc57ac4c 9b00dbd8 (the
  // generator's published known answer); xoshiro128++ from that state gives these outputs.
  TrialStream stream(0, 0, 0);
  EXPECT_EQ(stream.Next(), 0xfa8a3f55u);
  EXPECT_EQ(stream.Next(), 0xbd202032u);
  EXPECT_EQ(stream.Next(), 0xedb1cfabu);
}

TEST(TrialStream, ScalesDrawsAsTheModelDoes) {
  TrialStream stream(0, 0, 0);
  EXPECT_EQ(stream.RandomBelow(0), 0);                                // 0xfa8a3f55 × 0
  EXPECT_EQ(stream.RandomBelow(1000), (0xbd202032ull * 1000) >> 32);  // 738
  // n = 2^32 - 1: the output times 2^32 - 1, over 2^32
  EXPECT_EQ(stream.RandomBelow(-1), static_cast<int32_t>(0xedb1cfaa));
}

TEST(TrialStream, EveryTrialCombinationAndSeedHasAStreamOfItsOwn) {
  std::set<uint64_t> starts;
  for (uint64_t seed : {0ull, 1ull, ~0ull})
    for (uint64_t key : {0ull, 1ull, 1ull << 32})
      for (uint64_t trial : {0ull, 1ull, 1ull << 32, 10'000'000'000ull}) {
        TrialStream stream(seed, key, trial);
        starts.insert(uint64_t{stream.Next()} << 32 | stream.Next());
      }
  EXPECT_EQ(starts.size(), 3u * 3u * 4u);
}

}  // namespace
}  // namespace zelmora
