#include "study/trial_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace zelmora {
namespace {

TEST(TrialStream, StartsFromThePhiloxBlockOfItsTrial) {
  // Philox4x32-10 of counter 0 under key 0 is 6627e8d5 e169c58d bc57ac4c 9b00dbd8 (the
  // generator's published known answer); PCG32 from state 6627e8d5e169c58d and increment
  // bc57ac4c9b00dbd9 gives these outputs.
  TrialStream stream(0, 0, 0);
  EXPECT_EQ(stream.Next(), 0xb83c4fe2u);
  EXPECT_EQ(stream.Next(), 0xc4510692u);
  EXPECT_EQ(stream.Next(), 0x0b7761bbu);
}

TEST(TrialStream, ScalesDrawsAsTheModelDoes) {
  TrialStream stream(0, 0, 0);
  EXPECT_EQ(stream.RandomBelow(0), 0);       // 0xb83c4fe2 × 0
  EXPECT_EQ(stream.RandomBelow(1000), 766);  // 0xc4510692 × 1000 / 2^32
  // n = 2^32 - 1: the output times 2^32 - 1, over 2^32
  EXPECT_EQ(stream.RandomBelow(-1), static_cast<int32_t>(0x0b7761ba));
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
