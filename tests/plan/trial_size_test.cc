#include "plan/trial_size.h"

#include <gtest/gtest.h>

#include <optional>

namespace zelmora::plan {
namespace {

TrialDesign Design(double control_rate, double reduction,
                   std::optional<double> dispersion = std::nullopt) {
  TrialDesign design;
  design.control_rate = control_rate;
  design.reduction = reduction;
  design.dispersion = dispersion;
  return design;
}

// α = 0.05 two-sided, power 0.8, equal arms and soaks.
TEST(SoaksPerArm, MatchesPublishedSizes) {
  const struct {
    double control_rate, reduction;
    std::optional<double> dispersion;
    int64_t soaks;
  } cases[] = {
      {0.059, 0.50, std::nullopt, 831}, {0.059, 0.75, std::nullopt, 347},
      {0.059, 0.92, std::nullopt, 282}, {0.01, 0.50, std::nullopt, 4901},
      {0.01, 0.75, std::nullopt, 2043}, {0.01, 0.92, std::nullopt, 1661},
      {0.059, 0.50, 0.5, 897},          {0.059, 0.75, 0.5, 363},
      {0.059, 0.92, 0.5, 287},
  };
  for (const auto& c : cases) {
    const std::optional<ArmSoaks> soaks =
        SoaksPerArm(Design(c.control_rate, c.reduction, c.dispersion));
    ASSERT_TRUE(soaks.has_value());
    EXPECT_EQ(soaks->control, c.soaks) << c.control_rate << " " << c.reduction;
    EXPECT_EQ(soaks->treatment, c.soaks) << c.control_rate << " " << c.reduction;
  }
}

TEST(SoaksPerArm, UnequalAllocationAndSoakTimes) {
  // Twice the treatment soaks: n = 553.78, so 554 control and 1108 treatment soaks.
  TrialDesign twice = Design(0.059, 0.5);
  twice.allocation = 2;
  EXPECT_NEAR(ControlSoaksExact(twice), 553.7767733802618, 1e-9);
  EXPECT_EQ(SoaksPerArm(twice)->control, 554);
  EXPECT_EQ(SoaksPerArm(twice)->treatment, 1108);

  // Treatment soaks twice as long give the same information as twice as many.
  TrialDesign longer = Design(0.059, 0.5);
  longer.treatment_soak_factor = 2;
  EXPECT_NEAR(ControlSoaksExact(longer), 553.7767733802618, 1e-9);
  EXPECT_EQ(SoaksPerArm(longer)->treatment, 554);

  // All at once, negative binomial: V = 1/0.059 + 1/(3 × 0.01475) + (1 + 1/3)/0.5.
  TrialDesign mixed = Design(0.059, 0.5, 0.5);
  mixed.allocation = 3;
  mixed.treatment_soak_factor = 0.5;
  EXPECT_NEAR(ControlSoaksExact(mixed), 689.6366751162194, 1e-9);
  EXPECT_EQ(SoaksPerArm(mixed)->control, 690);
  EXPECT_EQ(SoaksPerArm(mixed)->treatment, 2069);
}

TEST(SoaksPerArm, NoneBeyond64Bits) {
  // 7.85 × (1e20 + 2e20) / 0.48 = 4.9e21 soaks.
  EXPECT_FALSE(SoaksPerArm(Design(1e-20, 0.5)).has_value());
  EXPECT_EQ(SoaksPerArm(Design(1e-9, 0.5))->control, 49009244445);  // 4.900924444415e10
}

TEST(SoaksPerArm, FollowsAlphaAndPower) {
  TrialDesign design = Design(0.059, 0.5);
  design.alpha = 0.01;
  design.power = 0.9;
  // (z0.995 + z0.9)² = (2.5758 + 1.2816)² = 14.880.
  EXPECT_NEAR(ControlSoaksExact(design),
              14.879387169248531 * 50.847457627118644 / 0.4804530139182014, 1e-9);
}

TEST(WaldPower, ReachesTheTargetAtTheFormulasSize) {
  for (const double reduction : {0.3, 0.5, 0.92}) {
    TrialDesign design = Design(0.02, reduction, 2.0);
    design.allocation = 1.5;
    design.power = 0.85;
    const double n = ControlSoaksExact(design);
    // The formula leaves out the far tail, Φ(−shift − z₁₋α/₂), here 3.6e-7.
    EXPECT_NEAR(WaldPower(design, n), 0.85, 1e-6) << reduction;
    EXPECT_LT(WaldPower(design, n / 2), 0.6);
    EXPECT_NEAR(WaldPower(design, 0), 0.05, 1e-12);  // no soaks: the test's size
  }
}

}  // namespace
}  // namespace zelmora::plan
