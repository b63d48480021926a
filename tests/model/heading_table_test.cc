#include "model/heading_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zelmora {
namespace {

// The same extended values bit for bit (the 10 bytes of each), so that -0 and +0 differ.
bool SameBits(Real a, Real b) {
  return std::memcmp(&a, &b, 10) == 0;
}

::testing::AssertionResult SameDirection(SineCosine looked_up, SineCosine computed) {
  if (SameBits(looked_up.sine, computed.sine) && SameBits(looked_up.cosine, computed.cosine))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << std::hexfloat << "looked up (" << looked_up.sine << ", " << looked_up.cosine
         << "), computed (" << computed.sine << ", " << computed.cosine << ")";
}

TEST(SignedTurns, GivesTheTurnOfEveryDrawAndSign) {
  const SignedTurns& turns = SignedTurns::Shared();
  const int32_t draws[] = {0, 1, 7, 29, 50, 99, 100, 150, 123456, -5, INT32_MIN, INT32_MAX};
  for (const int32_t n : draws) {
    for (const int32_t sign_draw : {0, 1, 7, -1}) {
      const Real size = n * 0.01L * kPi;
      EXPECT_TRUE(SameBits(turns.Of(n, sign_draw), sign_draw == 0 ? -size : size))
          << n << " " << sign_draw;
    }
  }
  EXPECT_NEAR(turns.Of(50, 1), kPi / 2, 1e-18L);
  EXPECT_NEAR(turns.Of(99, 0), -0.99L * kPi, 1e-18L);
  EXPECT_TRUE(SameBits(turns.Of(0, 0), -0.0L));  // a zero turn keeps its sign
}

TEST(RandomHeadingDirections, EveryDrawGivesTheDirectionOfItsHeading) {
  const RandomHeadingDirections& directions = RandomHeadingDirections::Shared();
  SineCosine spare = {};
  for (int32_t k = 0; k < 6283; ++k) {
    ASSERT_TRUE(SameDirection(directions.Of(k, spare), SinCos(RandomHeading(k)))) << "draw " << k;
    ASSERT_NE(&directions.Of(k, spare), &spare) << "draw " << k;
  }
  // Draws a generator cannot give for 6283 are computed.
  for (const int32_t k :
       {-1, 6283, 7000, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
    EXPECT_TRUE(SameDirection(directions.Of(k, spare), SinCos(RandomHeading(k)))) << "draw " << k;
}

TEST(RandomHeadingDirections, HoldsTheSineAndCosineOfThousandthsOfARadian) {
  auto direction = [spare = SineCosine{}](int32_t k) mutable {
    return RandomHeadingDirections::Shared().Of(k, spare);
  };
  EXPECT_EQ(RandomHeading(3142), 3.142f);
  for (const int32_t k : {0, 1, 785, 1571, 3142, 4712, 6282}) {
    const Real heading = static_cast<float>(k * 0.001L);
    EXPECT_NEAR(direction(k).sine, std::sin(heading), 1e-18L) << k;
    EXPECT_NEAR(direction(k).cosine, std::cos(heading), 1e-18L) << k;
  }
  EXPECT_TRUE(SameBits(direction(0).sine, 0.0L));
  EXPECT_TRUE(SameBits(direction(0).cosine, 1.0L));
  EXPECT_LT(direction(3142).sine, 0);  // 3.142 lies just beyond π
}

TEST(BiasHeadingDirections, FollowsTheBiasHeadingAndTheTurnRange) {
  const float east = ToSingle(90 * kPi * kOne180th);
  const float south_west = ToSingle(-135 * kPi * kOne180th);
  const struct {
    float bias;
    int32_t range;
  } steps[] = {
      {east, 15},        // first use
      {east, 60},        // a wider range within the same bias
      {east, 5},         // a narrower one: what was built stays right
      {south_west, 30},  // a new bias: nothing of the old one is kept
      {south_west, 0},  {south_west, -5}, {south_west, 250},
      {-0.0f, 10},  // negative zero: a different heading for the zero turn's sign
      {0.0f, 10},       {3e38f, 100},     {std::numeric_limits<float>::infinity(), 3},
  };
  BiasHeadingDirections directions;
  SineCosine spare = {};
  for (const auto& s : steps) {
    directions.Prepare(s.bias, s.range);
    for (int32_t n = -2; n < 105; ++n) {
      for (const int32_t sign_draw : {0, 1, 7}) {
        ASSERT_TRUE(SameDirection(directions.Of(n, sign_draw, spare),
                                  SinCos(DirectionalHeading(s.bias, n, sign_draw))))
            << "bias " << s.bias << ", range " << s.range << ", draw " << n << ", sign draw "
            << sign_draw;
      }
    }
  }
}

TEST(BiasHeadingDirections, TurnsByHundredthsOfHalfATurnEitherWay) {
  BiasHeadingDirections table;
  table.Prepare(ToSingle(90 * kPi * kOne180th), 100);
  auto directions = [&table, spare = SineCosine{}](int32_t n, int32_t sign_draw) mutable {
    return table.Of(n, sign_draw, spare);
  };
  // Half of half a turn to either side of east: south and north.
  EXPECT_NEAR(directions(50, 0).sine, 0, 1e-7L);
  EXPECT_NEAR(directions(50, 0).cosine, 1, 1e-12L);
  EXPECT_NEAR(directions(50, 1).sine, 0, 1e-7L);
  EXPECT_NEAR(directions(50, 1).cosine, -1, 1e-12L);
  EXPECT_NEAR(directions(0, 0).sine, 1, 1e-12L);
  EXPECT_NEAR(directions(25, 1).sine, std::sin(0.75L * kPi), 1e-7L);
  EXPECT_NEAR(directions(25, 1).cosine, std::cos(0.75L * kPi), 1e-7L);
}

}  // namespace
}  // namespace zelmora
