#include "plan/trial_plan.h"

#include <algorithm>

#include "plan/input_error.h"
#include "plan/number_format.h"
#include "plan/power_simulation.h"
#include "support/random.h"

namespace zelmora::plan {
namespace {

// The most animals a plan expects caught per soak: beyond it no trial is being planned, and
// the simulated counts would be beyond exact integers.
constexpr double kMostExpectedCatch = 1e9;

const ResultRow& RowOf(const ResultsTable& table, int64_t combination, const char* option) {
  const ResultRow* row = table.Find(combination);
  if (row == nullptr) {
    throw InputError(std::string(option) + " " + std::to_string(combination) +
                     ": the results hold no such combination");
  }
  return *row;
}

std::vector<int64_t> CombinationsToPlot(const ResultsTable& table, const PlanSettings& settings) {
  if (!settings.combination.empty()) {
    for (int64_t c : settings.combination) RowOf(table, c, "--combination");
    return settings.combination;
  }
  std::vector<const ResultRow*> rows;
  for (const ResultRow& row : table.rows) rows.push_back(&row);
  if (rows.size() > 4) {
    std::stable_sort(rows.begin(), rows.end(), [](const ResultRow* a, const ResultRow* b) {
      return a->catch_area_km2 < b->catch_area_km2;
    });
    rows = {rows.front(), rows[(rows.size() - 1) / 2], rows.back()};
  }
  std::vector<int64_t> combinations;
  for (const ResultRow* row : rows) combinations.push_back(row->combination);
  return combinations;
}

std::optional<ArmSoaks> SoaksAt(TrialDesign design, double control_rate) {
  if (!(control_rate > 0)) return std::nullopt;
  design.control_rate = control_rate;
  return SoaksPerArm(design);  // none when beyond 64 bits
}

// A seed for each plan row, so that a row's simulation does not depend on the rows before it.
uint64_t RowSeed(uint64_t seed, uint64_t row_index) {
  return SplitMix64(seed + 0x9E3779B97F4A7C15ULL * row_index);
}

}  // namespace

TrialPlan MakeTrialPlan(const ResultsTable& table, const PlanSettings& settings,
                        const PlanEvents& events) {
  ValidatePlanSettings(settings);
  TrialPlan plan;
  plan.settings = settings;
  const double given_q = settings.catch_probability.value_or(1.0);
  plan.catch_probability = {given_q, given_q, given_q};
  if (settings.observed_rate) {
    if (!settings.observed_combination && table.rows.size() > 1) {
      throw InputError(
          "--observed-combination is needed: name the combination whose net and soak match "
          "the observed catches");
    }
    const ResultRow& row =
        settings.observed_combination
            ? RowOf(table, *settings.observed_combination, "--observed-combination")
            : table.rows.front();
    plan.catch_probability =
        CalibrateCatchProbability(row, *settings.observed_rate, *settings.observed_density);
    plan.calibrated = true;
    plan.calibration_combination = row.combination;
  }
  plan.plotted_combinations = CombinationsToPlot(table, settings);

  const auto combinations = static_cast<int64_t>(table.rows.size());
  int64_t done = 0;
  for (const ResultRow& result : table.rows) {
    if (events.stop_requested && events.stop_requested()) throw PlanStopped();
    for (double density : settings.density) {
      const ExpectedCatch expected = ExpectCatch(result, density, plan.catch_probability.value);
      if (!(expected.per_soak.high95 <= kMostExpectedCatch)) {
        throw InputError("combination " + std::to_string(result.combination) + " at density " +
                         ShortestText(density) + ": " + ShortestText(expected.per_soak.high95) +
                         " caught per soak is beyond any trial (at most " +
                         ShortestText(kMostExpectedCatch) + ")");
      }
      for (double reduction : settings.reduction) {
        PlanRow row;
        row.result = result;
        row.density = density;
        row.expected = expected;
        row.reduction = reduction;
        row.design = {expected.per_soak.value,
                      reduction,
                      settings.alpha,
                      settings.power,
                      settings.dispersion,
                      settings.allocation,
                      settings.treatment_soak_factor};
        row.soaks = SoaksAt(row.design, expected.per_soak.value);
        row.soaks_at_high95 = SoaksAt(row.design, expected.per_soak.high95);
        row.soaks_at_low95 = SoaksAt(row.design, expected.per_soak.low95);
        if (row.soaks && settings.simulations > 0) {
          row.simulated_power =
              SimulatedPower(row.design, row.soaks->control, row.soaks->treatment,
                             settings.simulations, RowSeed(settings.seed, plan.rows.size()));
        }
        plan.rows.push_back(std::move(row));
      }
    }
    if (events.progress) events.progress(++done, combinations);
  }
  return plan;
}

std::string PlanCsvText(const TrialPlan& plan) {
  std::string text =
      "combination,algorithm,speed_m_per_s,turn_interval_s,bias_direction_deg,turn_percent,"
      "risk_intervals,safe_intervals,net_length_m,soak_hours,catch_area_km2,density_per_km2,"
      "catch_probability,catch_probability_low95,catch_probability_high95,"
      "expected_catch_per_soak,expected_catch_low95,expected_catch_high95,"
      "p_catch_per_soak,p_catch_low95,p_catch_high95,catch_per_km_day,catch_per_km_day_low95,"
      "catch_per_km_day_high95,reduction,count_model,dispersion,alpha,power,allocation,"
      "treatment_soak_factor,soaks_control,soaks_treatment,soaks_control_low95,"
      "soaks_control_high95,simulated_power\n";
  const auto real = [&](double x) { text += ShortestText(x) + ","; };
  const auto count = [&](int64_t n) { text += std::to_string(n) + ","; };
  const auto estimate = [&](const Estimate& e) {
    real(e.value);
    real(e.low95);
    real(e.high95);
  };
  const auto control_soaks = [&](const std::optional<ArmSoaks>& soaks) {
    text += soaks ? std::to_string(soaks->control) : "";
    text += ",";
  };
  const PlanSettings& s = plan.settings;
  for (const PlanRow& row : plan.rows) {
    const ResultRow& r = row.result;
    count(r.combination);
    text += r.algorithm + ",";
    real(r.speed_m_per_s);
    real(r.turn_interval_s);
    real(r.bias_direction_deg);
    real(r.turn_percent);
    count(r.risk_intervals);
    count(r.safe_intervals);
    real(r.net_length_m);
    real(r.soak_hours);
    real(r.catch_area_km2);
    real(row.density);
    estimate(plan.catch_probability);
    estimate(row.expected.per_soak);
    estimate(row.expected.at_least_one);
    if (row.expected.per_km_day) {
      estimate(*row.expected.per_km_day);
    } else {
      text += ",,,";
    }
    real(row.reduction);
    text += s.dispersion ? "negative_binomial," : "poisson,";
    text += s.dispersion ? ShortestText(*s.dispersion) + "," : ",";
    real(s.alpha);
    real(s.power);
    real(s.allocation);
    real(s.treatment_soak_factor);
    if (row.soaks) {
      count(row.soaks->control);
      count(row.soaks->treatment);
    } else {
      text += ",,";
    }
    control_soaks(row.soaks_at_high95);
    control_soaks(row.soaks_at_low95);
    text += row.simulated_power ? ShortestText(*row.simulated_power) : "";
    text += "\n";
  }
  return text;
}

}  // namespace zelmora::plan
