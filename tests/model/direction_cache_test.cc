#include "model/direction_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "support/random.h"

namespace zelmora {
namespace {

// The same extended values bit for bit (the 10 bytes of each), so that -0 and +0 differ.
bool SameBits(Real a, Real b) {
  return std::memcmp(&a, &b, 10) == 0;
}

bool SameDirection(SineCosine a, SineCosine b) {
  return SameBits(a.sine, b.sine) && SameBits(a.cosine, b.cosine);
}

TEST(DirectionCache, GivesWhatSinCosGivesWhateverWasAskedBefore) {
  // A pool of headings far larger than the cache, asked in a random order with repeats, so that
  // slots are hit, missed and taken over by other headings.
  std::vector<float> pool = {0.0f,
                             -0.0f,
                             6.28318548f,
                             -1e-30f,
                             1e19f,  // beyond 2^63: both 0
                             std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
  for (int32_t k = 0; k < 3000; ++k) pool.push_back(ToSingle(k * 0.01L * kPi - 40));
  RandomGenerator random(7);
  DirectionCache cache;
  for (int i = 0; i < 40000; ++i) {
    const float heading = pool[random.RandomBelow(static_cast<int32_t>(pool.size()))];
    ASSERT_TRUE(SameDirection(cache.Of(heading), SinCos(heading))) << "heading " << heading;
  }
}

TEST(DirectionCache, TellsHeadingsApartByTheirBits) {
  DirectionCache cache;
  EXPECT_TRUE(SameBits(cache.Of(0.0f).sine, 0.0L));
  EXPECT_TRUE(SameBits(cache.Of(-0.0f).sine, -0.0L));  // equal to 0.0f, yet its own heading
  EXPECT_TRUE(SameBits(cache.Of(0.0f).sine, 0.0L));
  // Near π/2 the cosine is π/2 minus the heading: the two singles either side of π/2 differ.
  const float east = ToSingle(kPi / 2);
  const float below_east = std::nextafter(east, 0.0f);
  EXPECT_NEAR(cache.Of(east).sine, 1, 1e-15L);
  EXPECT_NEAR(cache.Of(east).cosine, kPi / 2 - east, 1e-18L);
  EXPECT_NEAR(cache.Of(below_east).cosine, kPi / 2 - below_east, 1e-18L);
  EXPECT_LT(cache.Of(east).cosine, 0);
  EXPECT_GT(cache.Of(below_east).cosine, 0);
}

}  // namespace
}  // namespace zelmora
