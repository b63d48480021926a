#include "model/direction_cache.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/random.h"

namespace zelmora {
namespace {

// The same doubles bit for bit, so that -0 and +0 differ; NaN matches NaN.
bool SameDirection(DoubleSineCosine a, DoubleSineCosine b) {
  return std::bit_cast<uint64_t>(a.sine) == std::bit_cast<uint64_t>(b.sine) &&
         std::bit_cast<uint64_t>(a.cosine) == std::bit_cast<uint64_t>(b.cosine);
}

TEST(DirectionCache, GivesWhatDoubleSinCosGivesWhateverWasAskedBefore) {
  // A pool of headings far larger than the cache, asked in a random order with repeats, so that
  // slots are hit, missed and taken over by other headings.
  std::vector<float> pool = {0.0f,
                             -0.0f,
                             6.28318548f,
                             -1e-30f,
                             1e19f,  // beyond the double range: NaN
                             std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
  for (int32_t k = 0; k < 3000; ++k) pool.push_back(ToSingle(k * 0.01L * kPi - 40));
  RandomGenerator random(7);
  DirectionCache cache;
  for (int i = 0; i < 40000; ++i) {
    const float heading = pool[random.RandomBelow(static_cast<int32_t>(pool.size()))];
    ASSERT_TRUE(SameDirection(cache.Of(heading), DoubleSinCos(heading))) << "heading " << heading;
  }
}

TEST(DirectionCache, TellsHeadingsApartByTheirBits) {
  DirectionCache cache;
  // Near π/2 the cosine is π/2 minus the heading: the two singles either side of π/2 differ.
  const float east = ToSingle(kPi / 2);
  const float below_east = std::nextafter(east, 0.0f);
  EXPECT_LT(cache.Of(east).cosine, 0);
  EXPECT_GT(cache.Of(below_east).cosine, 0);
  EXPECT_NEAR(cache.Of(below_east).cosine, static_cast<double>(kPi / 2 - below_east), 1e-16);
}

}  // namespace
}  // namespace zelmora
