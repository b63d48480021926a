// A trial plan: for every combination of a study, every density and every reduction, the
// expected catch per soak and the soaks each arm needs; and its text as plan.csv.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "plan/estimate.h"
#include "plan/expected_catch.h"
#include "plan/plan_settings.h"
#include "plan/results_table.h"
#include "plan/trial_size.h"

namespace zelmora::plan {

struct PlanRow {
  ResultRow result;  // the combination it is for
  double density = 0;
  ExpectedCatch expected;
  double reduction = 0;
  TrialDesign design;  // at the expected catch's estimate
  // Soaks per arm at the estimate, at its high95 (fewer soaks) and at its low95 (more soaks);
  // none where that catch is 0 or the soaks would not fit in 64 bits.
  std::optional<ArmSoaks> soaks;
  std::optional<ArmSoaks> soaks_at_high95;
  std::optional<ArmSoaks> soaks_at_low95;
  std::optional<double> simulated_power;  // at `soaks`, when simulations were asked for
};

struct TrialPlan {
  PlanSettings settings;
  Estimate catch_probability;  // as given (an exact value) or as calibrated
  bool calibrated = false;
  int64_t calibration_combination = 0;        // when calibrated
  std::vector<int64_t> plotted_combinations;  // settings.combination, or a choice of rows
  std::vector<PlanRow> rows;                  // combination outer, then density, then reduction
};

// What making a plan tells its caller, and how the caller asks it to stop; both on the calling
// thread, between combinations.
struct PlanEvents {
  // After each combination's rows: how many of the table's combinations are done.
  std::function<void(int64_t done, int64_t combinations)> progress;
  // True ends the plan: MakeTrialPlan raises PlanStopped.
  std::function<bool()> stop_requested;
};

// A plan ended by a stop request; nothing of it is written.
class PlanStopped : public std::runtime_error {
 public:
  PlanStopped() : std::runtime_error("stopped before the plan was made") {}
};

// Makes the plan of `table` for `settings`. The combinations to plot are settings.combination;
// when it is empty, every row of a table of at most 4 rows, else the rows with the smallest,
// the median and the largest catch area. Raises InputError for settings that
// ValidatePlanSettings refuses, for a combination that the table lacks, for a calibration that
// cannot be solved (see CalibrateCatchProbability), for an observation without
// --observed-combination on a table of more than one row, and for an expected catch per soak
// (its upper 95 % bound) beyond 1e9 or not finite, naming the combination and density.
// Tells events of its progress, and raises PlanStopped when they ask it to stop.
TrialPlan MakeTrialPlan(const ResultsTable& table, const PlanSettings& settings,
                        const PlanEvents& events = {});

// plan.csv: a header line and one line per plan row, "\n" line ends, reals in their shortest
// round-trip form, empty fields where a value does not exist.
std::string PlanCsvText(const TrialPlan& plan);

}  // namespace zelmora::plan
