// A trial plan: for every combination of a study (or for a known control rate alone), every
// density, reduction, level, power and count model, the expected catch per soak with its
// interval, the soaks each arm needs by the test the trial is analysed with (exact, or simulated
// for clustered catches), the closed forms beside it as quick looks, and, where inputs are known
// only up to a distribution, its assurance; and its text as plan.csv.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/assurance.h"
#include "plan/catch_model.h"
#include "plan/closed_form_size.h"
#include "plan/estimate.h"
#include "plan/exact_power.h"
#include "plan/plan_settings.h"
#include "plan/results_table.h"
#include "plan/work_check.h"

namespace zelmora::plan {

// A trial size and what its test attains there: exact (summed) for catches without vessels,
// simulated with 95 % Clopper–Pearson intervals (Monte-Carlo error only) otherwise.
struct SizedTrial {
  int64_t control_soaks = 0;
  int64_t treatment_soaks = 0;
  int64_t vessels = 0;  // simulated clustered trials: within, in all; between, control vessels
  double power = 0;
  double size = 0;  // the test's actual size: P(reject) under equal rates
  std::optional<Interval> power95;
  std::optional<Interval> size95;
  // A searched size: the first size that reached the target (at most control_soaks; below it
  // where the power falls back short above it) and the largest size checked, every one from
  // control_soaks to it reaching the target. 0 where the size was given, not searched.
  int64_t first_control_soaks = 0;
  int64_t checked_through = 0;
};

// A closed form's size (a quick look) and the power the plan's test has there: exact for
// catches summed exactly, none otherwise.
struct QuickLook {
  ClosedForm method = ClosedForm::kMethod2;
  std::optional<int64_t> control_soaks;  // none beyond 64 bits
  std::optional<double> test_power;
};

// Why a row has no size: the search stopped at a size it may not pass.
struct SearchLimit {
  SearchEnd end = SearchEnd::kBeyondReach;  // kBeyondReach: the sums or simulations; kSearchBound
  int64_t control_soaks = 0;                // the largest size the search could try (0: unknown)
};

// The row's assurance: the power averaged over what is not known (the catch rate's
// uncertainty from the field count and the study's simulation, the densities' intervals and the
// reduction's distribution), and the trial that reaches the target assurance.
struct RowAssurance {
  double target = 0;
  double limit = 1;                      // what it tends to as the trial grows (AssuranceLimit)
  std::optional<ExpectedPower> at_size;  // at the plan's size
  std::optional<ExpectedPower> at_given_soaks;
  std::optional<SizedTrial> assured;  // the smallest whose expected power reaches the target
  std::optional<ExpectedPower> assured_at;
  std::optional<SearchLimit> unassured;  // why none
  bool out_of_reach = false;             // the target is not below the limit
  // What it averages over (ScenariosOf): one draw, or each draw of the study's uncertain
  // parameters at the row's point, with its nodes of λc (kCatchNodes of them, or λc alone where
  // it is exact) and of the reduction (ReductionNodes, or the study's PairedReductionNodes).
  std::vector<DrawNodes> draws;
};

enum class PlanWarning {
  kFewTreatmentCatches,  // expected treatment total below 5
  kFewControlCatches,    // expected control total below 10
  kClosedFormShort,      // a closed form's size gives the plan's test less than the target
  kNotSimulated,         // simulated catches: only the plotted combinations are sized
  kSizeAboveAlpha,       // the plan's test rejects more often than α under the null
  kPowerZigzags,         // a size above the first that reaches the target falls short again
  kAssuranceOutOfReach,  // no size reaches the target assurance
  kNoStudyReduction,     // the reduction is the study's, and the study gives none here
  kReductionNotSizable,  // the study's reduction is none or a rise, or removes every catch
};

struct PlanRow {
  std::optional<ResultRow> result;  // the combination it is for; none without a study
  double density = 0;               // animals per km²; 0 without a study
  // The reduction sized for: typed, or the study's at the row's point (PointReduction); NaN
  // where the study gives none.
  double reduction = 0;
  // The study's reduction: the 2.5 and 97.5 % quantiles of its nodes over the point's draws.
  std::optional<Interval> reduction95;
  // The study's rows the plan row stands for: the draws of its point (1 without draws). With
  // more than one, result is the point's first draw with its catch area the draws' mean, and
  // per_soak the mean of the draws' λc with the 95 % interval of their mixture (each draw's
  // distribution of λc, equally weighted).
  int64_t draws = 1;
  double alpha = 0;
  double power = 0;
  std::optional<double> dispersion;  // k of the trial's catches per soak; none: Poisson
  Estimate per_soak;                 // expected catch per control soak, λc
  Estimate at_least_one;             // P(≥ 1 catch) per control soak, under the count model
  std::optional<Estimate> per_km_day;
  double treatment_exposure = 1;  // a treatment soak's expected catch over a control soak's, r = 0
  // The smallest exact size of each test of kTestNames that sums over the totals (none for
  // quasi-poisson, or beyond reach); empty for simulated sizes.
  std::vector<std::optional<SizedTrial>> by_test;
  std::optional<SizedTrial> soaks;     // by the plan's test (or simulation): the plan's answer
  std::optional<SearchLimit> unsized;  // why soaks is none, when a search stopped
  // The plan's control soaks with λc at its interval's high and low end (fewer and more soaks).
  std::optional<int64_t> soaks_at_high95;
  std::optional<int64_t> soaks_at_low95;
  std::vector<QuickLook> closed_forms;                  // methods 1, 2, 3
  std::optional<SizedTrial> at_given_soaks;             // the trial of a given number of soaks
  std::optional<double> smallest_detectable_reduction;  // there (exact sizes)
  std::optional<RowAssurance> assurance;  // where something is known only up to a distribution
  std::vector<PlanWarning> warnings;

  // Expected catches of each arm's total at the plan's size (0 without one).
  [[nodiscard]] double ExpectedControlCatches() const;
  [[nodiscard]] double ExpectedTreatmentCatches() const;
};

struct TrialPlan {
  PlanSettings settings;
  bool has_study = true;
  // False when made on a study that had not finished (asked for): its files and output say so.
  bool study_complete = true;
  CatchSource source = CatchSource::kEveryCrossing;
  Estimate catch_probability;                 // q as given, assumed or calibrated (with a study)
  int64_t calibration_combination = 0;        // when calibrated
  std::vector<int64_t> plotted_combinations;  // settings.combination, or a choice of rows
  // The study's uncertain parameters (ResultsTable::uncertain_columns): each plan row is a point
  // of their draws.
  std::vector<std::string> uncertain_columns;
  std::vector<PlanRow>
      rows;  // combination outer, then density, dispersion, alpha, power, reduction
};

// How far a plan has come, for its progress display.
struct PlanProgress {
  int64_t combinations_done = 0;
  int64_t combinations = 0;
  int64_t rows_done = 0;
  int64_t rows = 0;
  int64_t simulated_trials = 0;  // so far, in all the plan's simulations
};

// What making a plan tells its caller, and how the caller asks it to stop; both on the calling
// thread, many times a second during long work (a progress display keeps its own pace).
struct PlanEvents {
  std::function<void(const PlanProgress&)> progress;
  // True ends the plan within a small fraction of a second: MakeTrialPlan raises PlanStopped.
  std::function<bool()> stop_requested;
};

// The work a plan is expected to take, roughly (within a factor of a few), before it starts.
struct PlanWork {
  double seconds = 0;
  int64_t rows = 0;
  int64_t simulated_rows = 0;
};
[[nodiscard]] PlanWork EstimatePlanWork(const std::optional<ResultsTable>& table,
                                        const PlanSettings& settings);

// The seed of a simulated plan row's trials: from the plan's seed and the row's own values
// (catch per soak, reduction, level, power, count model, layout), never its place in the plan,
// so that a row gives the same answer in any list.
[[nodiscard]] uint64_t RowSeed(const PlanSettings& settings, const PlanRow& row);

// The combinations a plan charts when its settings name none: every point (PointsOf, named by its
// first combination) of a table of at most 4 points, else the points with the smallest, the
// median and the largest mean catch area.
[[nodiscard]] std::vector<int64_t> DefaultChartedCombinations(const ResultsTable& table);

// Makes the plan of `table` for `settings`; table none for a plan without a study. Each point of
// the table (PointsOf) gives plan rows, sized at the point (PlanRow::draws) and assured over its
// draws. The combinations to plot are settings.combination (each standing for its point); when
// it is empty, DefaultChartedCombinations.
// Simulated sizes are found on the plotted combinations' rows only (the others carry
// kNotSimulated), and on none with 0 simulations. Raises SettingsProblem for settings that
// ValidatePlanSettings refuses, for a combination that the table lacks, for an observation
// without an observed combination on a table of more than one row, for a reduction from a study
// without pingers, for more than kMostPlanRows
// rows, and for an expected catch per soak (its upper 95 % bound) beyond 1e9 or not finite,
// naming the combination and density; InputError for a calibration that cannot be solved or a
// plan that does not fit in memory. Tells events of its progress, and raises PlanStopped when
// they ask it to stop.
[[nodiscard]] TrialPlan MakeTrialPlan(const std::optional<ResultsTable>& table,
                                      const PlanSettings& settings, const PlanEvents& events = {});

// plan.csv: a header line and one line per plan row, "\n" line ends, reals in their shortest
// round-trip form, empty fields where a value does not exist.
[[nodiscard]] std::string PlanCsvText(const TrialPlan& plan);

// The plan's statements that say what it assumes, for the terminal and its files: that every
// at-risk crossing is a catch, that a bare rate carries no field error, where the reduction
// comes from, how points of draws are sized, that the treatment soak factor takes catch in
// proportion to soak time, that a known-k test takes k as known, what the assurance averages
// over.
[[nodiscard]] std::vector<std::string> PlanAssumptions(const TrialPlan& plan);

// The draws a plan averages over, in words: "the study's 5 draws per point of
// response_level50_db, site_sd_db" (a range of draws where points differ).
[[nodiscard]] std::string DrawsText(const TrialPlan& plan);

// The names the plan's files give a catch source and a warning: "field_count",
// "few_treatment_catches".
[[nodiscard]] std::string_view SourceName(CatchSource source);
[[nodiscard]] std::string_view WarningName(PlanWarning warning);

// A warning's text, e.g. "fewer than 5 treatment catches expected: the closed forms and normal
// tests are poor here".
[[nodiscard]] std::string WarningText(PlanWarning warning);

}  // namespace zelmora::plan
