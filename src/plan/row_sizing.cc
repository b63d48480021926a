#include "plan/row_sizing.h"

#include <algorithm>
#include <cmath>

#include "plan/clustered_power.h"
#include "plan/plan_options.h"

namespace zelmora::plan {
namespace {

constexpr ClosedForm kClosedForms[] = {ClosedForm::kMethod1, ClosedForm::kMethod2,
                                       ClosedForm::kMethod3};

std::optional<int64_t> RoundedUp(double soaks) {
  constexpr double kLimit = 9.2e18;  // below 2^63
  if (!(soaks < kLimit)) return std::nullopt;
  return static_cast<int64_t>(std::ceil(soaks));
}

std::optional<SizedTrial> ExactTrial(RateTest test, const RateComparison& c, int64_t control_soaks,
                                     std::optional<double> dispersion, const WorkCheck& check) {
  const ArmsAndMeans arms = ArmsAtSize(c, control_soaks, dispersion);
  if (!ExactlySummable(test, arms)) return std::nullopt;
  const PowerAndSize attained = ExactPower(test, arms, c.alpha, check);
  SizedTrial t;
  t.control_soaks = arms.control_soaks;
  t.treatment_soaks = arms.treatment_soaks;
  t.power = attained.power;
  t.size = attained.size;
  return t;
}

std::optional<SizedTrial> SmallestExact(RateTest test, const RateComparison& c,
                                        std::optional<double> dispersion, const WorkCheck& check) {
  if (!(c.control_mean > 0) || !DependsOnTotalsOnly(test) ||
      (test == RateTest::kNegativeBinomialConditional && !dispersion)) {
    return std::nullopt;
  }
  const std::optional<ExactTrialSize> found = SmallestExactSize(test, c, dispersion, check);
  if (!found) return std::nullopt;
  SizedTrial t;
  t.control_soaks = found->control_soaks;
  t.treatment_soaks = found->treatment_soaks;
  t.power = found->attained.power;
  t.size = found->attained.size;
  t.first_control_soaks = found->first_control_soaks;
  t.checked_through = found->checked_through;
  return t;
}

// The simulated trial of a row: its vessels as the settings lay them out; a trial without
// vessels (a quasi-poisson analysis of single soaks) as whole "vessels" of one soak per arm.
ClusteredTrial TrialOf(const PlanSettings& s, const PlanRow& row, const RateComparison& c,
                       uint64_t seed) {
  ClusteredTrial t;
  t.rates = c;
  t.dispersion = row.dispersion;
  t.vessel_cv = VesselCv(s);
  t.vessel_treatment_cv = s.vessel_treatment_cv.value_or(0);
  t.soaks_per_vessel = s.soaks_per_vessel;
  t.design = Clustered(s) ? s.design : VesselDesign::kBetween;
  t.test = PlannedTest(s);
  t.simulations = s.simulations;
  t.seed = seed;
  return t;
}

SizedTrial SimulatedTrial(const PlanSettings& s, const ClusteredTrial& trial, int64_t vessels,
                          const ClusteredPower& at) {
  const ClusteredArms arms = ArmsOfVessels(trial, vessels);
  SizedTrial t;
  t.control_soaks = arms.control_soaks;
  t.treatment_soaks = arms.treatment_soaks;
  t.vessels = Clustered(s) ? vessels : 0;
  t.power = at.power.share;
  t.size = at.size.share;
  t.power95 = at.power.interval95;
  t.size95 = at.size.interval95;
  return t;
}

// The vessels of a trial with control_soaks control soaks (rounded up; between, at least 2).
int64_t VesselsFor(const ClusteredTrial& trial, int64_t control_soaks) {
  const int64_t vessels = (control_soaks + trial.soaks_per_vessel - 1) / trial.soaks_per_vessel;
  return trial.design == VesselDesign::kBetween ? std::max<int64_t>(vessels, 2) : vessels;
}

// A first guess at the vessels a clustered trial needs: the closed form (method 3) with the
// vessel effect taken into the dispersion of a vessel's total where whole vessels make an arm.
int64_t GuessVessels(const PlanSettings& s, const ClusteredTrial& trial) {
  const double m = static_cast<double>(trial.soaks_per_vessel);
  std::optional<double> dispersion = trial.dispersion;
  const double cv2 =
      trial.vessel_cv * trial.vessel_cv + trial.vessel_treatment_cv * trial.vessel_treatment_cv;
  if (trial.design == VesselDesign::kBetween && cv2 > 0) {
    // A vessel total's variance over the square of its mean, beyond Poisson's: 1/(m k) + cv²(1 +
    // 1/(m k)), as k of one soak.
    const double per_total = dispersion ? 1 / (m * *dispersion) : 0;
    dispersion = 1 / (m * (per_total + cv2 * (1 + per_total)));
  }
  const double soaks = ClosedFormControlSoaks(ClosedForm::kMethod3, trial.rates, dispersion);
  return std::clamp<int64_t>(static_cast<int64_t>(std::ceil(soaks / m)), Clustered(s) ? 1 : 2,
                             kMostSimulatedVessels);
}

void AddWarnings(PlanRow& row) {
  if (row.soaks) {
    if (row.ExpectedTreatmentCatches() < 5) {
      row.warnings.push_back(PlanWarning::kFewTreatmentCatches);
    }
    if (row.ExpectedControlCatches() < 10) row.warnings.push_back(PlanWarning::kFewControlCatches);
  }
  for (const QuickLook& look : row.closed_forms) {
    if (look.test_power && *look.test_power < row.power) {
      row.warnings.push_back(PlanWarning::kClosedFormShort);
      break;
    }
  }
  if (row.soaks) {
    const bool above = row.soaks->size95 ? row.soaks->size95->low > row.alpha
                                         : row.soaks->size > row.alpha * (1 + 1e-9);
    if (above) row.warnings.push_back(PlanWarning::kSizeAboveAlpha);
    if (row.soaks->first_control_soaks > 0 &&
        row.soaks->first_control_soaks < row.soaks->control_soaks) {
      row.warnings.push_back(PlanWarning::kPowerZigzags);
    }
  }
  if (row.assurance && row.assurance->out_of_reach) {
    row.warnings.push_back(PlanWarning::kAssuranceOutOfReach);
  }
}

void SizeExactly(const PlanSettings& s, const RateComparison& c, const WorkCheck& check,
                 PlanRow& row) {
  const RateTest test = PlannedTest(s);
  for (const auto& [name, by] : kTestNames) {
    if (!DependsOnTotalsOnly(by)) continue;
    row.by_test.push_back(by == test ? std::nullopt : SmallestExact(by, c, row.dispersion, check));
    if (by == test) row.soaks = row.by_test.back() = SmallestExact(test, c, row.dispersion, check);
  }
  if (!row.soaks) row.unsized = SearchLimit{SearchEnd::kBeyondReach, 0};
  RateComparison at_high = c;
  at_high.control_mean = row.per_soak.high95;
  RateComparison at_low = c;
  at_low.control_mean = row.per_soak.low95;
  if (const auto high = SmallestExact(test, at_high, row.dispersion, check)) {
    row.soaks_at_high95 = high->control_soaks;
  }
  if (const auto low = SmallestExact(test, at_low, row.dispersion, check)) {
    row.soaks_at_low95 = low->control_soaks;
  }
  if (s.soaks) {
    row.at_given_soaks = ExactTrial(test, c, *s.soaks, row.dispersion, check);
    row.smallest_detectable_reduction =
        SmallestDetectableReduction(test, c, *s.soaks, row.dispersion, check);
  }
}

void SizeBySimulation(const PlanSettings& s, const ClusteredTrial& trial, const WorkCheck& check,
                      PlanRow& row) {
  const int64_t guess = GuessVessels(s, trial);
  const int64_t most = std::min(kMostSimulatedVessels, std::max<int64_t>(64, 64 * guess));
  const ClusteredSearch found = SmallestClusteredSize(trial, most, guess, check);
  if (found.size) {
    row.soaks = SimulatedTrial(s, trial, found.size->vessels, found.size->at);
    row.soaks->first_control_soaks = ArmsOfVessels(trial, found.size->first_vessels).control_soaks;
    row.soaks->checked_through = ArmsOfVessels(trial, found.size->checked_through).control_soaks;
  } else {
    row.unsized = SearchLimit{found.end, ArmsOfVessels(trial, most).control_soaks};
  }
  if (s.soaks) {
    const int64_t vessels = VesselsFor(trial, *s.soaks);
    if (SimulatedWithinReach(trial, vessels)) {
      row.at_given_soaks =
          SimulatedTrial(s, trial, vessels, SimulateClusteredPower(trial, vessels, check));
    }
  }
}

// The assurance of a row whose sizes are exact.
void AssureExactly(const PlanSettings& s, const RateComparison& c, const Scenarios& scenarios,
                   const WorkCheck& check, PlanRow& row) {
  RowAssurance& a = *row.assurance;
  const RateTest test = PlannedTest(s);
  const auto expected = [&](int64_t n) -> std::optional<ExpectedPower> {
    if (!ExactlySummableOver(test, c, row.dispersion, n, scenarios)) return std::nullopt;
    return ExactExpectedPower(test, c, row.dispersion, n, scenarios, check);
  };
  if (row.soaks) a.at_size = expected(row.soaks->control_soaks);
  if (s.soaks) a.at_given_soaks = expected(*s.soaks);
  const int64_t start =
      row.soaks
          ? row.soaks->control_soaks
          : RoundedUp(ClosedFormControlSoaks(ClosedForm::kMethod2, c, row.dispersion)).value_or(1);
  const AssuredSize found =
      SmallestAssuredSize(test, c, row.dispersion, scenarios, s.assurance, start, check);
  a.out_of_reach = found.out_of_reach;
  if (found.end == SearchEnd::kFound) {
    SizedTrial t;
    t.control_soaks = found.control_soaks;
    t.treatment_soaks = c.TreatmentSoaks(found.control_soaks);
    t.power = found.at.expected;
    a.assured = t;
    a.assured_at = found.at;
  } else {
    a.unassured = SearchLimit{found.end, 0};
  }
}

// The assurance of a row whose sizes are simulated.
void AssureBySimulation(const PlanSettings& s, const ClusteredTrial& trial,
                        const Scenarios& scenarios, const WorkCheck& check, PlanRow& row) {
  RowAssurance& a = *row.assurance;
  const auto expected = [&](int64_t vessels) -> std::optional<ExpectedPower> {
    if (!SimulatedWithinReach(trial, vessels)) return std::nullopt;
    const SimulatedShare share = SimulateAssurance(trial, vessels, scenarios, check);
    return ExpectedPower{share.share, std::nullopt, share.interval95};
  };
  if (row.soaks) a.at_size = expected(VesselsFor(trial, row.soaks->control_soaks));
  if (s.soaks) a.at_given_soaks = expected(VesselsFor(trial, *s.soaks));
  if (!(s.assurance < a.limit)) {
    a.out_of_reach = true;
    a.unassured = SearchLimit{SearchEnd::kSearchBound, 0};
    return;
  }
  const int64_t start =
      row.soaks ? VesselsFor(trial, row.soaks->control_soaks) : GuessVessels(s, trial);
  const int64_t most = std::min(kMostSimulatedVessels, std::max<int64_t>(64, 64 * start));
  const Reaches reaches = [&](int64_t vessels) -> std::optional<bool> {
    const std::optional<ExpectedPower> at = expected(vessels);
    if (!at) return std::nullopt;
    return at->expected >= s.assurance;
  };
  const SizeSearch found =
      BisectForSize(start, trial.design == VesselDesign::kWithin ? 1 : 2, most, reaches);
  if (found.end != SearchEnd::kFound) {
    a.unassured = SearchLimit{found.end, ArmsOfVessels(trial, most).control_soaks};
    return;
  }
  const ClusteredArms arms = ArmsOfVessels(trial, found.size);
  SizedTrial t;
  t.control_soaks = arms.control_soaks;
  t.treatment_soaks = arms.treatment_soaks;
  t.vessels = Clustered(s) ? found.size : 0;
  a.assured_at = expected(found.size);
  t.power = a.assured_at->expected;
  a.assured = t;
}

}  // namespace

std::vector<double> ReductionNodes(const PlanSettings& s, double reduction) {
  if (s.reduction_sd) {
    return QuantileNodes(TruncatedNormalQuantile(reduction, *s.reduction_sd, 1), kReductionNodes);
  }
  if (s.reduction_range) {
    return QuantileNodes(UniformQuantile(s.reduction_range->low, s.reduction_range->high),
                         kReductionNodes);
  }
  return {reduction};
}

std::optional<DrawNodes> TypedDraw(const PlanSettings& s, const std::vector<double>& catch_nodes,
                                   double per_soak, double reduction) {
  if (catch_nodes.empty() && !s.reduction_sd && !s.reduction_range) return std::nullopt;
  return DrawNodes{catch_nodes.empty() ? std::vector<double>{per_soak} : catch_nodes,
                   ReductionNodes(s, reduction)};
}

void SizePlanRow(const PlanSettings& s, const std::vector<DrawNodes>& draws, bool simulate,
                 const WorkCheck& check, PlanRow& row) {
  if (std::isnan(row.reduction)) {
    row.warnings.push_back(PlanWarning::kNoStudyReduction);
    return;
  }
  RateComparison c{row.per_soak.value, row.reduction, row.treatment_exposure,
                   s.allocation,       row.alpha,     row.power};
  if (!(c.control_mean > 0)) return;
  const bool sizable = row.reduction > 0 && row.reduction < 1;
  Scenarios scenarios;
  if (!draws.empty()) {
    row.assurance.emplace();
    row.assurance->draws = draws;
    scenarios = ScenariosOf(draws);
    row.assurance->target = s.assurance;
    row.assurance->limit = AssuranceLimit(scenarios);
  }
  if (!sizable) {
    row.warnings.push_back(PlanWarning::kReductionNotSizable);
    if (!row.assurance) return;
    // The searches for the assurance start from the size at the scenarios' median reduction.
    std::vector<double> reductions;
    for (const Scenario& scenario : scenarios) reductions.push_back(scenario.reduction);
    std::nth_element(reductions.begin(), reductions.begin() + reductions.size() / 2,
                     reductions.end());
    c.reduction = std::clamp(reductions[reductions.size() / 2], 0.01, 0.99);
  }
  const bool exact = !SimulatesCatches(s);
  const RateTest test = PlannedTest(s);
  for (ClosedForm method : kClosedForms) {
    if (!sizable) break;
    QuickLook look{method, RoundedUp(ClosedFormControlSoaks(method, c, row.dispersion)), {}};
    if (look.control_soaks && exact) {
      if (const auto trial = ExactTrial(test, c, *look.control_soaks, row.dispersion, check)) {
        look.test_power = trial->power;
      }
    }
    row.closed_forms.push_back(look);
  }
  if (exact) {
    if (sizable) SizeExactly(s, c, check, row);
    if (!sizable && s.soaks) {  // which reduction a given trial detects does not depend on it
      row.smallest_detectable_reduction =
          SmallestDetectableReduction(test, c, *s.soaks, row.dispersion, check);
    }
    if (row.assurance) AssureExactly(s, c, scenarios, check, row);
  } else if (simulate) {
    const ClusteredTrial trial = TrialOf(s, row, c, RowSeed(s, row));
    if (sizable) SizeBySimulation(s, trial, check, row);
    if (row.assurance) AssureBySimulation(s, trial, scenarios, check, row);
  } else {
    row.warnings.push_back(PlanWarning::kNotSimulated);
    row.assurance.reset();
  }
  AddWarnings(row);
}

}  // namespace zelmora::plan
