#include "plan/trial_plan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

#include "plan/catch_chance.h"
#include "plan/clustered_power.h"
#include "plan/input_error.h"
#include "plan/number_format.h"
#include "plan/plan_options.h"
#include "plan/row_sizing.h"
#include "plan/settings_problem.h"
#include "plan/study_reduction.h"
#include "support/random.h"

namespace zelmora::plan {
namespace {

// The most animals a plan expects caught per soak: beyond it no trial is being planned, and
// the simulated counts would be beyond exact integers.
constexpr double kMostExpectedCatch = 1e9;

// Each combination named, as its point's first combination (a point named once).
std::vector<int64_t> CombinationsToPlot(const ResultsTable& table,
                                        const std::vector<PointDraws>& points,
                                        const PlanSettings& settings) {
  if (settings.combination.empty()) return DefaultChartedCombinations(table);
  std::vector<int64_t> plotted;
  for (int64_t c : settings.combination) {
    const ResultRow* named = &RowOf(table, c, "combination");
    for (const PointDraws& point : points) {
      if (std::find(point.begin(), point.end(), named) == point.end()) continue;
      const int64_t first = point.front()->combination;
      if (std::find(plotted.begin(), plotted.end(), first) == plotted.end()) {
        plotted.push_back(first);
      }
    }
  }
  return plotted;
}

double MeanCatchArea(const PointDraws& point) {
  double sum = 0;
  for (const ResultRow* row : point) sum += row->catch_area_km2;
  return sum / static_cast<double>(point.size());
}

// The value at the quantile p of equal-weight nodes in rising order.
double NodeQuantile(const std::vector<double>& sorted, double p) {
  const auto at = static_cast<size_t>(p * static_cast<double>(sorted.size()));
  return sorted[std::min(at, sorted.size() - 1)];
}

template <class T>
std::vector<std::optional<T>> OrNone(const std::vector<T>& values) {
  if (values.empty()) return {std::nullopt};
  return {values.begin(), values.end()};
}

// The densities of the plan's rows: each planned one, the one an interval or a survey gives,
// or 0 without a study.
std::vector<double> DensitiesOf(const PlanSettings& s, bool has_study) {
  if (!has_study) return {0};
  if (const std::optional<double> given = DensityGiven(s)) return {*given};
  return s.density;
}

int64_t PlanRowsOf(const std::optional<ResultsTable>& table, const PlanSettings& s) {
  const auto combinations = static_cast<int64_t>(table ? PointsOf(*table).size() : 1);
  const auto count = [](size_t n) { return static_cast<int64_t>(std::max<size_t>(n, 1)); };
  const int64_t lists = count(DensitiesOf(s, table.has_value()).size()) *
                        count(s.dispersion.size()) * count(s.alpha.size()) * count(s.power.size()) *
                        count(s.reduction.size());
  return lists > kMostPlanRows ? kMostPlanRows + 1 : combinations * lists;
}

// Refuses a plan of more than kMostPlanRows rows, naming the longest of its lists.
void CheckPlanRows(const std::optional<ResultsTable>& table, const PlanSettings& s) {
  const int64_t rows = PlanRowsOf(table, s);
  if (rows <= kMostPlanRows) return;
  const std::pair<const char*, size_t> lists[] = {{"density", s.density.size()},
                                                  {"dispersion", s.dispersion.size()},
                                                  {"alpha", s.alpha.size()},
                                                  {"power", s.power.size()},
                                                  {"reduction", s.reduction.size()}};
  const auto longest =
      std::max_element(std::begin(lists), std::end(lists),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  throw SettingsProblem(longest->first,
                        "the plan would have more than " + std::to_string(kMostPlanRows) +
                            " rows (combinations × densities × dispersions × alphas × powers × "
                            "reductions): give fewer values of {" +
                            longest->first + "} or plan on fewer combinations");
}

// The check long work calls: it counts simulated trials, tells the progress and hears a stop.
WorkCheck CheckOf(const PlanEvents& events, PlanProgress& progress) {
  return WorkCheck([&events, &progress](int64_t simulated) {
    progress.simulated_trials += simulated;
    if (events.stop_requested && events.stop_requested()) throw PlanStopped();
    if (events.progress) events.progress(progress);
  });
}

uint64_t Mixed(uint64_t hash, double value) {
  return SplitMix64(hash ^ std::bit_cast<uint64_t>(value));
}

}  // namespace

std::vector<int64_t> DefaultChartedCombinations(const ResultsTable& table) {
  std::vector<std::pair<double, int64_t>> points;  // mean catch area, first combination
  for (const PointDraws& point : PointsOf(table))
    points.emplace_back(MeanCatchArea(point), point.front()->combination);
  if (points.size() > 4) {
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    points = {points.front(), points[(points.size() - 1) / 2], points.back()};
  }
  std::vector<int64_t> combinations;
  for (const auto& point : points) combinations.push_back(point.second);
  return combinations;
}

uint64_t RowSeed(const PlanSettings& s, const PlanRow& row) {
  uint64_t hash = SplitMix64(s.seed);
  for (const double value :
       {row.per_soak.value, row.reduction, row.alpha, row.power, row.dispersion.value_or(-1),
        row.treatment_exposure, s.allocation, VesselCv(s), s.vessel_treatment_cv.value_or(0),
        static_cast<double>(s.soaks_per_vessel), static_cast<double>(s.design),
        static_cast<double>(PlannedTest(s))}) {
    hash = Mixed(hash, value);
  }
  return hash;
}

double PlanRow::ExpectedControlCatches() const {
  return soaks ? static_cast<double>(soaks->control_soaks) * per_soak.value : 0;
}

double PlanRow::ExpectedTreatmentCatches() const {
  return soaks ? static_cast<double>(soaks->treatment_soaks) * per_soak.value * treatment_exposure *
                     (1 - reduction)
               : 0;
}

PlanWork EstimatePlanWork(const std::optional<ResultsTable>& table, const PlanSettings& s) {
  // Measured on one core (plan_bench): an exact row costs about 20 ms per 100 expected catches
  // of its trial to the power 0.75 with its assurance; a simulated one some 150 ns per vessel
  // total drawn, over about 25 sizes tried with their assurance.
  PlanWork work;
  work.rows = PlanRowsOf(table, s);
  const bool simulated = SimulatesCatches(s);
  const auto points = static_cast<int64_t>(table ? PointsOf(*table).size() : 1);
  const int64_t plotted =
      table ? std::min<int64_t>(
                  points, s.combination.empty() ? 4 : static_cast<int64_t>(s.combination.size()))
            : 1;
  const int64_t per_combination = work.rows / std::max<int64_t>(1, points);
  work.simulated_rows = simulated && s.simulations > 0 ? plotted * per_combination : 0;
  // A typical expected catch: the closed form's size at the first reduction (a half where the
  // study gives it), alpha and power.
  const double rate = s.control_rate.value_or(0.1);
  const RateComparison c{rate,
                         s.reduction.empty() ? 0.5 : s.reduction.front(),
                         s.treatment_soak_factor,
                         s.allocation,
                         s.alpha.front(),
                         s.power.front()};
  const std::optional<double> k =
      s.dispersion.empty() ? std::nullopt : std::optional(s.dispersion.front());
  const double catches =
      std::min(kMostExactCatches, ClosedFormControlSoaks(ClosedForm::kMethod3, c, k) * rate * 2);
  const double exact_row = 0.02 * std::pow(std::max(1.0, catches / 100), 0.75);
  work.seconds =
      static_cast<double>(work.rows - work.simulated_rows) * (simulated ? 0.001 : exact_row);
  if (work.simulated_rows > 0) {
    const double vessels_drawn = std::min(1e12, 2 * catches / std::max(rate, 1e-9));
    work.seconds += static_cast<double>(work.simulated_rows) * 25 * 150e-9 *
                    static_cast<double>(s.simulations) * vessels_drawn /
                    static_cast<double>(s.soaks_per_vessel);
  }
  return work;
}

TrialPlan MakeTrialPlan(const std::optional<ResultsTable>& table, const PlanSettings& settings,
                        const PlanEvents& events) {
  ValidatePlanSettings(settings, table.has_value());
  CheckPlanRows(table, settings);
  TrialPlan plan;
  plan.settings = settings;
  plan.has_study = table.has_value();
  const CatchModel model(settings, table);
  plan.source = model.source();
  if (table) {
    plan.catch_probability = model.catch_probability();
    plan.calibration_combination = model.calibration_combination();
  }
  const ResultRow* treatment = nullptr;
  std::vector<PointDraws> points = {{nullptr}};
  if (table) {
    points = PointsOf(*table);
    plan.uncertain_columns = table->uncertain_columns;
    plan.plotted_combinations = CombinationsToPlot(*table, points, settings);
    if (settings.treatment_combination) {
      treatment = &RowOf(*table, *settings.treatment_combination, "treatment_combination");
      if (treatment->caught == 0) {
        throw SettingsProblem("treatment_combination",
                              "{treatment_combination} " + std::to_string(treatment->combination) +
                                  ": the combination caught no animal, so it gives no treatment "
                                  "catch");
      }
    }
    if (settings.reduction_from_study &&
        std::none_of(table->rows.begin(), table->rows.end(),
                     [](const ResultRow& row) { return row.treatment.has_value(); })) {
      throw SettingsProblem("reduction_source",
                            "{reduction_source} study needs a study with pingers: its results "
                            "hold no pingered arm to take the reduction from");
    }
  }
  const std::vector<double> densities = DensitiesOf(settings, table.has_value());
  const bool simulated_catches = SimulatesCatches(settings);
  PlanProgress progress;
  progress.combinations = static_cast<int64_t>(points.size());
  progress.rows = PlanRowsOf(table, settings);
  const WorkCheck check = CheckOf(events, progress);
  try {
    for (const PointDraws& point : points) {
      check();
      const ResultRow* first = point.front();
      const bool plotted =
          first == nullptr ||
          std::find(plan.plotted_combinations.begin(), plan.plotted_combinations.end(),
                    first->combination) != plan.plotted_combinations.end();
      // The row that stands for the point: its first draw, with the draws' mean catch area.
      std::optional<ResultRow> result;
      if (first) {
        result = *first;
        if (point.size() > 1) result->catch_area_km2 = MeanCatchArea(point);
      }
      const auto many = static_cast<int64_t>(point.size());
      // The study's reduction at the point and each draw's nodes of it.
      std::vector<double> study_reductions;
      std::vector<std::vector<double>> study_reduction_nodes;
      std::optional<Interval> study_reduction95;
      if (settings.reduction_from_study) {
        study_reductions = {PointReduction(point).value_or(NAN)};
        if (!std::isnan(study_reductions.front())) {
          std::vector<double> pooled;
          for (const ResultRow* draw : point) {
            study_reduction_nodes.push_back(PairedReductionNodes(*draw, kReductionNodes));
            pooled.insert(pooled.end(), study_reduction_nodes.back().begin(),
                          study_reduction_nodes.back().end());
          }
          std::sort(pooled.begin(), pooled.end());
          study_reduction95 = Interval{NodeQuantile(pooled, 0.025), NodeQuantile(pooled, 0.975)};
        }
      }
      const std::vector<double>& reductions =
          settings.reduction_from_study ? study_reductions : settings.reduction;
      for (double density : densities) {
        // Each draw's λc and its nodes; the point's λc, their mean.
        std::vector<Estimate> per_draw;
        std::vector<std::vector<double>> catch_nodes;
        for (const ResultRow* draw : point) {
          per_draw.push_back(model.PerSoak(draw, density));
          if (!(per_draw.back().high95 <= kMostExpectedCatch)) {
            throw SettingsProblem("density",
                                  (draw ? "combination " + std::to_string(draw->combination) +
                                              " at {density} " + ShortestText(density) + ": "
                                        : std::string()) +
                                      ShortestText(per_draw.back().high95) +
                                      " caught per soak is beyond any trial (at most " +
                                      ShortestText(kMostExpectedCatch) + ")");
          }
          const ProductDistribution lambda = model.Distribution(draw, density);
          const bool nodes = !lambda.factors.empty() && (many > 1 || per_draw.back().value > 0);
          catch_nodes.push_back(nodes ? ProductNodes(lambda, kCatchNodes) : std::vector<double>{});
        }
        Estimate per_soak = per_draw.front();
        if (many > 1) {
          per_soak.value = 0;
          std::vector<double> pooled;
          for (size_t d = 0; d < point.size(); ++d) {
            per_soak.value += per_draw[d].value / static_cast<double>(many);
            pooled.insert(pooled.end(), catch_nodes[d].begin(), catch_nodes[d].end());
          }
          if (!pooled.empty()) {
            std::sort(pooled.begin(), pooled.end());
            per_soak.low95 = std::min(per_soak.value, NodeQuantile(pooled, 0.025));
            per_soak.high95 = std::max(per_soak.value, NodeQuantile(pooled, 0.975));
          }
        }
        for (const std::optional<double>& dispersion : OrNone(settings.dispersion)) {
          PlanRow base;
          base.result = result;
          base.density = density;
          base.dispersion = dispersion;
          base.per_soak = per_soak;
          base.draws = many;
          const double cv = VesselCv(settings);
          base.at_least_one = {ChanceOfACatch(per_soak.value, dispersion, cv),
                               ChanceOfACatch(per_soak.low95, dispersion, cv),
                               ChanceOfACatch(per_soak.high95, dispersion, cv)};
          if (result && result->net_length_m > 0 && result->soak_hours > 0) {
            const double scale = (1000 / result->net_length_m) * (24 / result->soak_hours);
            base.per_km_day =
                Estimate{per_soak.value * scale, per_soak.low95 * scale, per_soak.high95 * scale};
          }
          base.treatment_exposure = settings.treatment_soak_factor;
          if (treatment && result->catch_area_km2 > 0) {
            base.treatment_exposure = treatment->catch_area_km2 / result->catch_area_km2;
          }
          base.reduction95 = study_reduction95;
          for (double alpha : settings.alpha) {
            for (double power : settings.power) {
              for (double reduction : reductions) {
                PlanRow row = base;
                row.alpha = alpha;
                row.power = power;
                row.reduction = reduction;
                std::vector<DrawNodes> draws;
                for (size_t d = 0; d < point.size(); ++d) {
                  if (settings.reduction_from_study) {
                    if (study_reduction_nodes.empty()) break;
                    draws.push_back({catch_nodes[d].empty() ? std::vector<double>{per_draw[d].value}
                                                            : catch_nodes[d],
                                     study_reduction_nodes[d]});
                  } else if (const std::optional<DrawNodes> typed = TypedDraw(
                                 settings, catch_nodes[d], per_draw[d].value, reduction)) {
                    draws.push_back(*typed);
                  } else if (many > 1) {
                    draws.push_back({{per_draw[d].value}, {reduction}});
                  }
                }
                SizePlanRow(settings, draws,
                            settings.simulations > 0 && (!simulated_catches || plotted), check,
                            row);
                plan.rows.push_back(std::move(row));
                ++progress.rows_done;
                check();
              }
            }
          }
        }
      }
      ++progress.combinations_done;
      check();
    }
  } catch (const std::bad_alloc&) {
    throw InputError("the plan does not fit in this computer's memory (at plan row " +
                     std::to_string(progress.rows_done + 1) + " of " +
                     std::to_string(progress.rows) + "): plan on fewer values at a time");
  }
  return plan;
}

std::string_view SourceName(CatchSource source) {
  switch (source) {
    case CatchSource::kEveryCrossing:
      return "every_crossing_a_catch";
    case CatchSource::kGivenQ:
      return "given_catch_probability";
    case CatchSource::kFieldCount:
      return "field_count";
    case CatchSource::kFieldRate:
      return "field_rate";
    case CatchSource::kKnownRate:
      return "control_rate";
    case CatchSource::kCountAlone:
      return "field_count_alone";
  }
  return "";
}

namespace {

struct WarningWords {
  PlanWarning warning;
  std::string_view name;
  std::string_view text;
};

constexpr WarningWords kWarnings[] = {
    {PlanWarning::kFewTreatmentCatches, "few_treatment_catches",
     "fewer than 5 treatment catches expected: the closed forms and normal tests are poor here"},
    {PlanWarning::kFewControlCatches, "few_control_catches",
     "fewer than 10 control catches expected: the closed forms and normal tests are poor here"},
    {PlanWarning::kClosedFormShort, "closed_form_short",
     "a closed form's size falls short of the target power by the exact power of the plan's "
     "test"},
    {PlanWarning::kNotSimulated, "not_simulated",
     "not sized: simulated sizes are found for the plotted combinations only, and for none "
     "when the simulations are 0"},
    {PlanWarning::kSizeAboveAlpha, "size_above_alpha",
     "the test rejects more often than alpha when the rates are equal (its actual size is "
     "printed): a test that holds its level is the default for these catches"},
    {PlanWarning::kPowerZigzags, "power_zigzags",
     "the power falls back below the target at a size above the first that reaches it: the size "
     "given is the one from which every size checked reaches it"},
    {PlanWarning::kAssuranceOutOfReach, "assurance_out_of_reach",
     "no trial reaches the target assurance: the chance that the reduction is none or less "
     "caps it"},
    {PlanWarning::kNoStudyReduction, "no_study_reduction",
     "the study gives no reduction here (a combination without pingers, or a control that "
     "caught nothing): not sized"},
    {PlanWarning::kReductionNotSizable, "reduction_not_sizable",
     "the study's reduction is none or a rise, or the pingered net caught nothing: no trial is "
     "sized at it; the assurance averages over its uncertainty"},
};

const WarningWords& WordsOf(PlanWarning warning) {
  for (const WarningWords& words : kWarnings)
    if (words.warning == warning) return words;
  return kWarnings[0];
}

}  // namespace

std::string_view WarningName(PlanWarning warning) {
  return WordsOf(warning).name;
}

std::string WarningText(PlanWarning warning) {
  return std::string(WordsOf(warning).text);
}

std::string DrawsText(const TrialPlan& plan) {
  int64_t fewest = 0;
  int64_t most = 0;
  for (const PlanRow& row : plan.rows) {
    fewest = fewest == 0 ? row.draws : std::min(fewest, row.draws);
    most = std::max(most, row.draws);
  }
  std::string names;
  for (const std::string& name : plan.uncertain_columns)
    names += (names.empty() ? "" : ", ") + name;
  return "the study's " +
         (fewest == most ? std::to_string(most)
                         : std::to_string(fewest) + " to " + std::to_string(most)) +
         " draws per point of " + names;
}

std::vector<std::string> PlanAssumptions(const TrialPlan& plan) {
  const PlanSettings& s = plan.settings;
  std::vector<std::string> said;
  if (!plan.study_complete) {
    said.push_back(
        "is made on an incomplete study (its study.json says complete: false): only the "
        "combinations run so far are planned");
  }
  if (plan.source == CatchSource::kEveryCrossing) {
    said.push_back(
        "assumes every at-risk crossing of the net is a catch (q = 1): the catches and sizes are "
        "those of the most catching net; calibrate with field counts (observed catches in "
        "observed soaks), or give a catch probability");
  }
  if (plan.source == CatchSource::kFieldRate) {
    said.push_back(
        "calibrated from a bare observed rate: the intervals carry no field uncertainty; give "
        "the observed catches and soaks to carry it");
  }
  if (plan.source == CatchSource::kKnownRate) {
    said.push_back("takes the control catch rate as exact: the sizes carry no uncertainty of it");
  }
  if (s.reduction_from_study) {
    said.push_back(
        "takes each combination's reduction from its pingers in the study (1 − pingered catch / "
        "control catch of the same animals" +
        std::string(plan.uncertain_columns.empty() ? ""
                                                   : "; at a point, that of the draws' mean "
                                                     "catch areas") +
        "), as the model's animals respond to them");
  }
  if (!plan.uncertain_columns.empty()) {
    said.push_back("sizes each point of " + DrawsText(plan) +
                   " at the draws' mean catch (and reduction) and gives its assurance over them");
  }
  if (s.treatment_soak_factor != 1) {
    said.push_back("assumes catch in proportion to soak time: a treatment soak " +
                   ReadableText(s.treatment_soak_factor) +
                   " times as long catches that many times as much; a treatment combination "
                   "takes it from a study row of that soak instead");
  }
  const RateTest test = PlannedTest(s);
  if (!s.dispersion.empty()) {
    if (test == RateTest::kNegativeBinomialConditional) {
      said.push_back(
          "analyses the trial by the conditional test of negative-binomial totals with the "
          "catches' k taken as known: its size holds at the k planned, not at a smaller one");
    }
    if (s.treatment_soak_factor != 1 || s.treatment_combination) {
      said.push_back(
          "takes a treatment soak's catch as that of F control soaks (F its expected catch over "
          "a control soak's), its k F times a control soak's");
    }
  }
  if (std::any_of(plan.rows.begin(), plan.rows.end(),
                  [](const PlanRow& row) { return row.assurance.has_value(); })) {
    std::string over =
        "the catch rate's uncertainty (the field count's and the study's "
        "simulation, by Jeffreys' posteriors)";
    if (s.density_interval || s.density_survey || s.observed_density_interval ||
        s.observed_density_survey) {
      over +=
          ", the densities' (log-normal between an interval's ends, a survey's count "
          "Poisson)";
    }
    if (s.reduction_sd)
      over += ", the reduction's (normal, sd " + ReadableText(*s.reduction_sd) + ")";
    if (s.reduction_range) {
      over += ", the reduction's (uniform from " + ReadableText(s.reduction_range->low) + " to " +
              ReadableText(s.reduction_range->high) + ")";
    }
    if (s.reduction_from_study) {
      over +=
          ", the study's reduction's (Jeffreys' posterior of each row's paired catches: the "
          "Monte-Carlo error of its animals)";
    }
    if (!plan.uncertain_columns.empty()) {
      over += ", and " + DrawsText(plan) + ", equally weighted, each with its own catch" +
              (s.reduction_from_study ? " and reduction" : "");
    }
    said.push_back("gives the assurance, the power averaged over " + over +
                   ", and the trial whose assurance reaches " + ReadableText(s.assurance));
  }
  return said;
}

std::string PlanCsvText(const TrialPlan& plan) {
  std::string text =
      "combination,algorithm,speed_m_per_s,turn_interval_s,bias_direction_deg,turn_percent,"
      "risk_intervals,safe_intervals,net_length_m,soak_hours,catch_area_km2,density_per_km2,"
      "catch_source,catch_probability,catch_probability_low95,catch_probability_high95,"
      "expected_catch_per_soak,expected_catch_low95,expected_catch_high95,"
      "p_catch_per_soak,p_catch_low95,p_catch_high95,catch_per_km_day,catch_per_km_day_low95,"
      "catch_per_km_day_high95,treatment_exposure,reduction,count_model,dispersion,test,design,"
      "alpha,power,allocation,treatment_soak_factor,soaks_control,soaks_treatment,vessels,"
      "attained_power,attained_power_low95,attained_power_high95,actual_size,actual_size_low95,"
      "actual_size_high95,soaks_control_low95,soaks_control_high95,expected_control_catches,"
      "expected_treatment_catches,conditional_soaks,conditional_power,score_soaks,score_power,"
      "wald_soaks,wald_power,method1_soaks,method1_test_power,method2_soaks,method2_test_power,"
      "method3_soaks,method3_test_power,given_soaks,given_soaks_power,given_soaks_power_low95,"
      "given_soaks_power_high95,given_soaks_size,smallest_detectable_reduction,"
      "nb_conditional_soaks,nb_conditional_power,soaks_control_first,soaks_checked_to,"
      "assurance_target,expected_power,expected_power_low95,expected_power_high95,"
      "chance_power_reaches,assurance_soaks_control,assurance_soaks_treatment,assurance_vessels,"
      "assurance_expected_power,assurance_expected_power_low95,assurance_expected_power_high95,"
      "assurance_chance_power_reaches,assurance_limit,given_soaks_expected_power,warnings,"
      "reduction_source,reduction_low95,reduction_high95,draws,uncertain_parameters\n";
  const auto real = [&](double x) { text += ShortestText(x) + ","; };
  const auto maybe_real = [&](const std::optional<double>& x) {
    text += (x ? ShortestText(*x) : "") + ",";
  };
  const auto count = [&](int64_t n) { text += std::to_string(n) + ","; };
  const auto maybe_count = [&](const std::optional<int64_t>& n) {
    text += (n ? std::to_string(*n) : "") + ",";
  };
  const auto words = [&](std::string_view w) { text += std::string(w) + ","; };
  const auto estimate = [&](const std::optional<Estimate>& e) {
    maybe_real(e ? std::optional(e->value) : std::nullopt);
    maybe_real(e ? std::optional(e->low95) : std::nullopt);
    maybe_real(e ? std::optional(e->high95) : std::nullopt);
  };
  const auto interval_ends = [&](const std::optional<Interval>& i) {
    maybe_real(i ? std::optional(i->low) : std::nullopt);
    maybe_real(i ? std::optional(i->high) : std::nullopt);
  };
  const PlanSettings& s = plan.settings;
  const bool simulated = SimulatesCatches(s);
  std::string uncertain;
  for (const std::string& name : plan.uncertain_columns)
    uncertain += (uncertain.empty() ? "" : ";") + name;
  for (const PlanRow& row : plan.rows) {
    if (row.result) {
      const ResultRow& r = *row.result;
      count(r.combination);
      words(r.algorithm);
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
    } else {
      text += ",,,,,,,,,,,,";
    }
    words(SourceName(plan.source));
    estimate(plan.has_study ? std::optional(plan.catch_probability) : std::nullopt);
    estimate(row.per_soak);
    estimate(row.at_least_one);
    estimate(row.per_km_day);
    real(row.treatment_exposure);
    maybe_real(std::isnan(row.reduction) ? std::nullopt : std::optional(row.reduction));
    words(row.dispersion ? "negative_binomial" : "poisson");
    maybe_real(row.dispersion);
    words(TestName(PlannedTest(s)));
    words(simulated ? DesignName(s.design) : "");
    real(row.alpha);
    real(row.power);
    real(s.allocation);
    real(s.treatment_soak_factor);
    const auto sized = [&](const std::optional<SizedTrial>& t) {
      maybe_count(t ? std::optional(t->control_soaks) : std::nullopt);
      maybe_count(t ? std::optional(t->treatment_soaks) : std::nullopt);
      maybe_count(t && t->vessels > 0 ? std::optional(t->vessels) : std::nullopt);
      maybe_real(t ? std::optional(t->power) : std::nullopt);
      interval_ends(t ? t->power95 : std::nullopt);
      maybe_real(t ? std::optional(t->size) : std::nullopt);
      interval_ends(t ? t->size95 : std::nullopt);
    };
    sized(row.soaks);
    maybe_count(row.soaks_at_high95);
    maybe_count(row.soaks_at_low95);
    maybe_real(row.soaks ? std::optional(row.ExpectedControlCatches()) : std::nullopt);
    maybe_real(row.soaks ? std::optional(row.ExpectedTreatmentCatches()) : std::nullopt);
    const auto by_test = [&](size_t t) {
      const std::optional<SizedTrial> by =
          t < row.by_test.size() ? row.by_test[t] : std::optional<SizedTrial>();
      maybe_count(by ? std::optional(by->control_soaks) : std::nullopt);
      maybe_real(by ? std::optional(by->power) : std::nullopt);
    };
    for (size_t t = 0; t < 3; ++t) by_test(t);  // conditional, score, wald
    for (size_t m = 0; m < 3; ++m) {
      const std::optional<QuickLook> look =
          m < row.closed_forms.size() ? std::optional(row.closed_forms[m]) : std::nullopt;
      maybe_count(look ? look->control_soaks : std::nullopt);
      maybe_real(look ? look->test_power : std::nullopt);
    }
    maybe_count(row.at_given_soaks ? std::optional(row.at_given_soaks->control_soaks)
                                   : std::nullopt);
    maybe_real(row.at_given_soaks ? std::optional(row.at_given_soaks->power) : std::nullopt);
    interval_ends(row.at_given_soaks ? row.at_given_soaks->power95 : std::nullopt);
    maybe_real(row.at_given_soaks ? std::optional(row.at_given_soaks->size) : std::nullopt);
    maybe_real(row.smallest_detectable_reduction);
    by_test(3);  // nb-conditional
    maybe_count(row.soaks && row.soaks->first_control_soaks > 0
                    ? std::optional(row.soaks->first_control_soaks)
                    : std::nullopt);
    maybe_count(row.soaks && row.soaks->checked_through > 0
                    ? std::optional(row.soaks->checked_through)
                    : std::nullopt);
    const std::optional<RowAssurance>& a = row.assurance;
    maybe_real(a ? std::optional(a->target) : std::nullopt);
    const auto expected = [&](const std::optional<ExpectedPower>& e) {
      maybe_real(e ? std::optional(e->expected) : std::nullopt);
      interval_ends(e ? e->expected95 : std::nullopt);
      maybe_real(e ? e->chance_reaches : std::nullopt);
    };
    expected(a ? a->at_size : std::nullopt);
    const std::optional<SizedTrial> assured = a ? a->assured : std::nullopt;
    maybe_count(assured ? std::optional(assured->control_soaks) : std::nullopt);
    maybe_count(assured ? std::optional(assured->treatment_soaks) : std::nullopt);
    maybe_count(assured && assured->vessels > 0 ? std::optional(assured->vessels) : std::nullopt);
    expected(a ? a->assured_at : std::nullopt);
    maybe_real(a ? std::optional(a->limit) : std::nullopt);
    maybe_real(a && a->at_given_soaks ? std::optional(a->at_given_soaks->expected) : std::nullopt);
    std::string warnings;
    for (PlanWarning w : row.warnings) {
      warnings += (warnings.empty() ? "" : ";") + std::string(WarningName(w));
    }
    text += warnings + ",";
    words(s.reduction_from_study ? "study" : "typed");
    interval_ends(row.reduction95);
    count(row.draws);
    text += uncertain + "\n";
  }
  return text;
}

}  // namespace zelmora::plan
