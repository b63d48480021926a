#include "plan/power_simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace zelmora::plan {
namespace {

// 20 000 simulated trials: the Monte-Carlo standard error of a power p is √(p(1 − p) / 20 000),
// 0.28 points at p = 0.8. Each check allows 4 standard errors on top of what it states.
constexpr int64_t kTrials = 20000;

double MonteCarloAllowance(double p) {
  return 4 * std::sqrt(p * (1 - p) / kTrials);
}

struct Case {
  double control_rate, reduction;
  std::optional<double> dispersion;
  double allocation = 1, soak_factor = 1;
};

TrialDesign DesignOf(const Case& c) {
  TrialDesign design;
  design.control_rate = c.control_rate;
  design.reduction = c.reduction;
  design.dispersion = c.dispersion;
  design.allocation = c.allocation;
  design.treatment_soak_factor = c.soak_factor;
  return design;
}

// The exact power of the Wald test (the same test, 0.5 added to both totals when one is 0) at
// the formula's sizes, by summing over every pair of arm totals.
TEST(SimulatedPower, MatchesTheExactPowerOfTheTest) {
  const struct {
    Case design;
    double exact;
  } cases[] = {
      {{0.059, 0.50, std::nullopt}, 0.8197945849458845},  // 831 soaks per arm
      {{0.059, 0.75, std::nullopt}, 0.8777437370100364},  // 347
      {{0.059, 0.92, std::nullopt}, 0.9716533548906059},  // 282
      {{0.01, 0.50, std::nullopt}, 0.8196448286602298},   // 4901
      {{0.059, 0.50, 0.5}, 0.8168614650355842},           // 897
      {{0.059, 0.92, 0.5}, 0.9653037439134037},           // 287
      {{0.059, 0.50, 0.5, 3, 0.5}, 0.7984965151418697},   // 690 and 2069
  };
  uint64_t seed = 1;
  for (const auto& c : cases) {
    const TrialDesign design = DesignOf(c.design);
    const ArmSoaks soaks = *SoaksPerArm(design);
    EXPECT_NEAR(SimulatedPower(design, soaks.control, soaks.treatment, kTrials, seed++), c.exact,
                MonteCarloAllowance(c.exact))
        << c.design.control_rate << " " << c.design.reduction << " n " << soaks.control;
  }
}

// Where both arms expect a hundred catches or more, the formula's size gives the target power
// within 2 points. With fewer catches the test is more powerful than the formula says (see the
// exact powers above: 82 % at a 50 % reduction, 97 % at 92 %): the sizes are then on the safe
// side.
TEST(SimulatedPower, AgreesWithTheTargetAtTheFormulasSizeWhenCountsAreLarge) {
  const Case cases[] = {
      {0.059, 0.30, std::nullopt},  // 150 and 105 catches expected
      {0.059, 0.20, std::nullopt},
      {2.5, 0.30, 1.0},
      {0.5, 0.30, 2.0, 2, 1.5},
  };
  uint64_t seed = 100;
  for (const Case& c : cases) {
    const TrialDesign design = DesignOf(c);
    const ArmSoaks soaks = *SoaksPerArm(design);
    EXPECT_NEAR(SimulatedPower(design, soaks.control, soaks.treatment, kTrials, seed++), 0.8, 0.02)
        << c.control_rate << " " << c.reduction << " n " << soaks.control;
  }
}

TEST(SimulatedPower, RejectsAtTheTestsSizeWhenTheRatesAreEqual) {
  TrialDesign design;
  design.control_rate = 0.2;
  design.reduction = 1e-12;
  design.dispersion = 1.0;
  const double exact = 0.0488972379407472;
  EXPECT_NEAR(SimulatedPower(design, 400, 400, kTrials, 7), exact, MonteCarloAllowance(exact));
  EXPECT_EQ(SimulatedPower(design, 400, 400, 1000, 7), SimulatedPower(design, 400, 400, 1000, 7));
}

}  // namespace
}  // namespace zelmora::plan
