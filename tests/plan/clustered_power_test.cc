#include "plan/clustered_power.h"

#include <gtest/gtest.h>

#include "plan/exact_power.h"
#include "plan/input_error.h"

namespace zelmora::plan {
namespace {

ClusteredTrial Trial(VesselDesign design) {
  ClusteredTrial t;
  t.rates.control_mean = 0.059;
  t.rates.reduction = 0.5;
  t.design = design;
  t.simulations = 20000;
  t.seed = 5;
  return t;
}

// Without vessel effects or dispersion, one vessel of 844 soaks per arm is the Poisson trial
// whose exact power (0.80003) and size (0.03944) the conditional test has; the simulated shares'
// intervals hold them, and with 844 vessels of one soak as well (the same totals, drawn
// vessel by vessel).
TEST(SimulateClusteredPower, AgreesWithExactPowerForPoissonCatches) {
  const PowerAndSize exact =
      ExactPower(RateTest::kConditionalExact, {0.059, 0.0295, 1, 844, 844}, 0.05);
  for (const auto& [vessels, soaks] :
       {std::pair{int64_t{1}, int64_t{844}}, std::pair{int64_t{844}, int64_t{1}}}) {
    ClusteredTrial t = Trial(VesselDesign::kWithin);
    t.soaks_per_vessel = soaks;
    const ClusteredPower simulated = SimulateClusteredPower(t, vessels);
    EXPECT_EQ(simulated.power.simulations, 20000);
    EXPECT_LE(simulated.power.interval95.low, exact.power) << vessels;
    EXPECT_GE(simulated.power.interval95.high, exact.power) << vessels;
    EXPECT_LE(simulated.size.interval95.low, exact.size) << vessels;
    EXPECT_GE(simulated.size.interval95.high, exact.size) << vessels;
    EXPECT_LT(simulated.power.interval95.high - simulated.power.interval95.low, 0.012);
  }
}

// A vessel effect (CV 0.5) and overdispersed soaks (k 0.5) need more soaks than Poisson catches
// (844 per arm), more when whole vessels make an arm than when each vessel fishes both; the
// search's size reaches the target; one vessel fewer does not.
TEST(SmallestClusteredSize, FindsTheFewestVesselsOnCommonRandomNumbers) {
  int64_t soaks[2] = {0, 0};
  for (const VesselDesign design : {VesselDesign::kWithin, VesselDesign::kBetween}) {
    ClusteredTrial t = Trial(design);
    t.simulations = 4000;
    t.vessel_cv = 0.5;
    t.dispersion = 0.5;
    t.soaks_per_vessel = 20;
    const std::optional<ClusteredSize> size = SmallestClusteredSize(t, 10000);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->soaks_per_arm, 20 * size->vessels);
    EXPECT_GE(size->at.power.share, 0.8);
    EXPECT_LT(SimulateClusteredPower(t, size->vessels - 1).power.share, 0.8);
    soaks[static_cast<int>(design)] = size->soaks_per_arm;
    EXPECT_LE(size->at.size.interval95.low, 0.05);
  }
  EXPECT_GT(soaks[0], 844);
  EXPECT_GT(soaks[1], soaks[0]);
}

// The within-vessel conditional test takes each vessel's catches as Poisson: with strongly
// overdispersed soaks (2 catches a soak, k 0.5: five times the Poisson variance) it rejects a
// true null far more often than α, and the simulated size says so; the between-vessel test
// estimates the overdispersion and keeps near α.
TEST(SimulateClusteredPower, ShowsTheSizeOfEachAnalysis) {
  for (const VesselDesign design : {VesselDesign::kWithin, VesselDesign::kBetween}) {
    ClusteredTrial t = Trial(design);
    t.simulations = 4000;
    t.rates.control_mean = 2;
    t.dispersion = 0.5;
    t.soaks_per_vessel = 5;
    const SimulatedShare size = SimulateClusteredPower(t, 20).size;
    if (design == VesselDesign::kWithin) {
      EXPECT_GT(size.interval95.low, 0.2);
    } else {
      EXPECT_LT(size.interval95.low, 0.05);
      EXPECT_GT(size.interval95.high, 0.05);
    }
  }
}

TEST(SimulateClusteredPower, RefusesTrialsOutOfRange) {
  const auto refused = [](ClusteredTrial t, int64_t vessels, const char* message) {
    try {
      SimulateClusteredPower(t, vessels);
      ADD_FAILURE() << message;
    } catch (const InputError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  };
  ClusteredTrial unequal = Trial(VesselDesign::kWithin);
  unequal.rates.allocation = 2;
  refused(unequal, 10, "clustered power: both arms must have the same soaks");
  ClusteredTrial negative = Trial(VesselDesign::kWithin);
  negative.vessel_cv = -1;
  refused(negative, 10, "clustered power: the vessel CV must be from 0 to 1e6");
  refused(Trial(VesselDesign::kBetween), 1,
          "clustered power: the between-vessel design needs 2 vessels per arm or more");
  ClusteredTrial none = Trial(VesselDesign::kWithin);
  none.simulations = 0;
  refused(none, 10, "clustered power: it needs 1 simulation or more");
}

}  // namespace
}  // namespace zelmora::plan
