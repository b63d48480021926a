#include "report/plan_answer.h"

#include <algorithm>
#include <cmath>

#include "plan/number_format.h"
#include "plots/plan_charts.h"

namespace zelmora::report {
namespace {

using plan::CatchSource;
using plan::PlanRow;
using plan::PlanSettings;
using plan::ReadableText;
using plan::SizedTrial;

// x to `digits` significant digits, as its shortest text.
std::string Significant(double x, int digits) {
  if (x == 0 || !std::isfinite(x)) return ReadableText(x);
  const double scale = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - (digits - 1));
  return ReadableText(std::round(x / scale) * scale);
}

// An expected count as a reader takes it in: whole from 10 on, else 2 significant digits.
std::string AboutText(double catches) {
  return catches >= 10 ? std::to_string(std::llround(catches)) : Significant(catches, 2);
}

// "50 %", "50 or 75 %", "50, 75 or 92 %".
std::string PercentsText(const std::vector<double>& shares) {
  std::string text;
  for (size_t i = 0; i < shares.size(); ++i) {
    if (i > 0) text += i + 1 == shares.size() ? " or " : ", ";
    text += PercentText(shares[i]);
  }
  return text + " %";
}

// "854 control and 854 treatment soaks", or a clustered trial's vessels and soaks.
std::string TrialText(const SizedTrial& trial, const PlanSettings& s) {
  const std::string soaks = std::to_string(trial.control_soaks) + " control and " +
                            std::to_string(trial.treatment_soaks) + " treatment soaks";
  if (trial.vessels == 0) return soaks;
  const std::string per_vessel = std::to_string(s.soaks_per_vessel);
  if (s.design == plan::VesselDesign::kWithin) {
    return std::to_string(trial.vessels) + " vessels, each fishing " + per_vessel +
           " control and " + per_vessel + " treatment soaks (" + soaks + " in all)";
  }
  return std::to_string(trial.vessels) + " vessels per arm, each fishing " + per_vessel +
         " soaks (" + soaks + " in all)";
}

// " (415–2124 over the uncertainty of the catch rate)" where the catch rate has an interval.
std::string RangeText(const PlanRow& row) {
  if (!(row.per_soak.low95 < row.per_soak.high95) || !row.soaks_at_high95) return "";
  const std::string from = std::to_string(*row.soaks_at_high95);
  return row.soaks_at_low95 ? " (" + from + "–" + std::to_string(*row.soaks_at_low95) +
                                  " over the uncertainty of the catch rate)"
                            : " (" + from + " or more over the uncertainty of the catch rate)";
}

// " The simulated power is 81.2 % (80.4 to 82 %: the simulation's own error)." for a
// simulated trial; empty for an exact one.
std::string SimulatedPowerText(const SizedTrial& trial) {
  if (!trial.power95) return "";
  return " The simulated power is " + PercentText(trial.power) + " % (" +
         PercentText(trial.power95->low) + " to " + PercentText(trial.power95->high) +
         " %: the simulation's own error).";
}

std::string ExpectedCatchesText(const PlanRow& row, const SizedTrial& trial) {
  const double control = static_cast<double>(trial.control_soaks) * row.per_soak.value;
  const double treatment = static_cast<double>(trial.treatment_soaks) * row.per_soak.value *
                           row.treatment_exposure * (1 - row.reduction);
  return "expect about " + AboutText(control) + " catches in control nets and " +
         AboutText(treatment) + " in treatment nets";
}

bool Has(const PlanRow& row, plan::PlanWarning warning) {
  return std::find(row.warnings.begin(), row.warnings.end(), warning) != row.warnings.end();
}

// Why a row planned on the study's reduction has no size at it, or nothing.
std::optional<std::string> UnsizedStudyReduction(const PlanRow& row) {
  if (Has(row, plan::PlanWarning::kNoStudyReduction)) {
    return "The study gives no reduction here (no pingers, or a control that caught nothing), "
           "so this row is not sized.";
  }
  if (Has(row, plan::PlanWarning::kReductionNotSizable)) {
    return "The study's reduction here is " + PercentText(row.reduction) +
           " %: no trial is sized at it; its assurance averages over the reduction's "
           "uncertainty.";
  }
  return std::nullopt;
}

std::string SoaksNeeded(const plan::TrialPlan& plan, const PlanRow& row, const std::string& level) {
  if (const std::optional<std::string> note = UnsizedStudyReduction(row)) return *note;
  const std::string aim = "To detect a " + PercentText(row.reduction) + " % reduction with " +
                          PercentText(row.power) + " % power" + level + ", ";
  if (!row.soaks) {
    if (Has(row, plan::PlanWarning::kNotSimulated)) {
      return "This row is not sized: simulated sizes are found for the charted combinations "
             "only.";
    }
    return aim + (plan::SimulatesCatches(plan.settings)
                      ? "no trial within the simulation's reach will do."
                      : "no trial within reach will do: it would need more than a million "
                        "expected catches.");
  }
  return aim + "fish " + TrialText(*row.soaks, plan.settings) + RangeText(row) + "; " +
         ExpectedCatchesText(row, *row.soaks) + "." + SimulatedPowerText(*row.soaks);
}

std::string PowerOfSoaks(const plan::TrialPlan& plan, const PlanRow& row,
                         const std::string& level) {
  if (const std::optional<std::string> note = UnsizedStudyReduction(row)) return *note;
  if (!row.at_given_soaks) {
    return "The power of a trial of " + std::to_string(*plan.settings.soaks) +
           " control soaks is beyond reach here: it would need more than a million expected "
           "catches.";
  }
  const SizedTrial& trial = *row.at_given_soaks;
  return "With " + TrialText(trial, plan.settings) + ", a " + PercentText(row.reduction) +
         " % reduction is detected with " + PercentText(trial.power) + " % power" + level + "; " +
         ExpectedCatchesText(row, trial) + "." +
         (trial.power95
              ? " (Simulated: " + PercentText(trial.power95->low) + " to " +
                    PercentText(trial.power95->high) + " % is the simulation's own error.)"
              : std::string());
}

std::string SmallestReduction(const plan::TrialPlan& plan, const PlanRow& row,
                              const std::string& level) {
  const int64_t soaks = *plan.settings.soaks;
  const std::string trial = row.at_given_soaks ? TrialText(*row.at_given_soaks, plan.settings)
                                               : std::to_string(soaks) + " control soaks";
  if (plan::SimulatesCatches(plan.settings)) {
    return "The smallest reduction a trial detects is found for Poisson catches only; with " +
           trial + ", see the power of each reduction instead.";
  }
  if (!row.smallest_detectable_reduction) {
    return "With " + trial +
           ", no reduction, not even one that removes every catch, is "
           "detected with " +
           PercentText(row.power) + " % power" + level + ": the trial needs more soaks.";
  }
  return "With " + trial + ", the smallest reduction detected with " + PercentText(row.power) +
         " % power" + level + " is " + PercentText(*row.smallest_detectable_reduction) + " %.";
}

std::string FieldCountText(const PlanSettings& s) {
  std::string text = std::to_string(*s.observed_catches) + " catches observed in " +
                     std::to_string(*s.observed_soaks) + " control soaks";
  if (s.observed_dispersion) {
    text += " (negative binomial, k = " + ReadableText(*s.observed_dispersion) + ")";
  }
  return text;
}

std::string EstimateText(const plan::Estimate& e) {
  return ReadableText(e.value) + " (95 % interval " + ReadableText(e.low95) + " to " +
         ReadableText(e.high95) + ")";
}

}  // namespace

std::string TestWords(plan::RateTest test) {
  switch (test) {
    case plan::RateTest::kConditionalExact:
      return "conditional exact";
    case plan::RateTest::kScore:
      return "score";
    case plan::RateTest::kWald:
      return "Wald";
    case plan::RateTest::kNegativeBinomialConditional:
      return "negative-binomial conditional";
    case plan::RateTest::kQuasiPoisson:
      return "quasi-Poisson";
    case plan::RateTest::kSignFlip:
      return "sign-flip";
  }
  return "";
}

PlanQuestion DefaultQuestion(const PlanSettings& settings) {
  return settings.soaks ? PlanQuestion::kPowerOfSoaks : PlanQuestion::kSoaksNeeded;
}

std::string PercentText(double share) {
  return Significant(share * 100, 3);
}

std::string AnswerSentence(const plan::TrialPlan& plan, const PlanRow& row, PlanQuestion question) {
  if (!(row.per_soak.value > 0)) {
    return "No catch is expected in a control soak, so no trial can detect a reduction.";
  }
  const std::string level = " at the " + PercentText(row.alpha) + " % level";
  if (!plan.settings.soaks) question = PlanQuestion::kSoaksNeeded;
  switch (question) {
    case PlanQuestion::kSoaksNeeded:
      return SoaksNeeded(plan, row, level);
    case PlanQuestion::kPowerOfSoaks:
      return PowerOfSoaks(plan, row, level);
    case PlanQuestion::kSmallestReduction:
      return SmallestReduction(plan, row, level);
  }
  return "";
}

std::string RowName(const std::optional<plan::ResultsTable>& table, const plan::TrialPlan& plan,
                    const PlanRow& row) {
  const PlanSettings& s = plan.settings;
  std::string name = row.result && table
                         ? plots::CombinationName(*table, *row.result) + ", at " +
                               ReadableText(row.density) + " animals per km²"
                         : "at " + ReadableText(row.per_soak.value) + " catches per control soak";
  if (s.dispersion.size() > 1) {
    name += row.dispersion ? ", k = " + ReadableText(*row.dispersion) : ", Poisson catches";
  }
  if (s.alpha.size() > 1) name += ", " + PercentText(row.alpha) + " % level";
  if (s.power.size() > 1) name += ", " + PercentText(row.power) + " % power";
  return name;
}

std::string QuestionSentence(const PlanSettings& s, PlanQuestion question) {
  const std::string level = " at the " + PercentsText(s.alpha) + " level (two-sided)";
  const std::string reductions =
      s.reduction_from_study
          ? std::string("the reduction of the catch rate that the study's pingers gave")
          : "a reduction of the catch rate by " + PercentsText(s.reduction);
  if (!s.soaks) question = PlanQuestion::kSoaksNeeded;
  switch (question) {
    case PlanQuestion::kSoaksNeeded:
      return "How many control and treatment soaks does a trial need to detect " + reductions +
             " with " + PercentsText(s.power) + " power" + level + "?";
    case PlanQuestion::kPowerOfSoaks:
      return "How likely is a trial of " + std::to_string(*s.soaks) + " control soaks to detect " +
             reductions + level + "?";
    case PlanQuestion::kSmallestReduction:
      return "What is the smallest reduction of the catch rate that a trial of " +
             std::to_string(*s.soaks) + " control soaks detects with " + PercentsText(s.power) +
             " power" + level + "?";
  }
  return "";
}

std::string CatchSourceSentence(const plan::TrialPlan& plan) {
  const PlanSettings& s = plan.settings;
  const std::string from_study =
      "The catch per control soak comes from the study's catch area per soak at the densities "
      "planned";
  switch (plan.source) {
    case CatchSource::kEveryCrossing:
      return from_study + ", taking every at-risk crossing of the net as a catch.";
    case CatchSource::kGivenQ:
      return from_study + ", with a chance of " + ReadableText(*s.catch_probability) +
             " that an at-risk crossing of the net is a catch.";
    case CatchSource::kFieldCount:
      return from_study + ", calibrated by " + FieldCountText(s) + " at " +
             ReadableText(*s.observed_density) + " animals per km² with the nets of combination " +
             std::to_string(plan.calibration_combination) +
             ": the chance that an at-risk crossing is a catch is " +
             EstimateText(plan.catch_probability) + ".";
    case CatchSource::kFieldRate:
      return from_study + ", calibrated by a field rate of " + ReadableText(*s.observed_rate) +
             " catches per control soak at " + ReadableText(*s.observed_density) +
             " animals per km² with the nets of combination " +
             std::to_string(plan.calibration_combination) +
             ": the chance that an at-risk crossing is a catch is " +
             EstimateText(plan.catch_probability) + ".";
    case CatchSource::kKnownRate:
      return "The catch per control soak is known: " +
             ReadableText(s.control_rate ? *s.control_rate : *s.observed_rate) + ".";
    case CatchSource::kCountAlone:
      return "The catch per control soak comes from " + FieldCountText(s) +
             (plan.rows.empty() ? std::string() : ": " + EstimateText(plan.rows.front().per_soak)) +
             ".";
  }
  return "";
}

std::vector<std::string> AssumptionSentences(const plan::TrialPlan& plan) {
  const PlanSettings& s = plan.settings;
  std::vector<std::string> said;
  if (!plan.study_complete) {
    said.push_back("The study had not finished: only the combinations it had run are planned.");
  }
  switch (plan.source) {
    case CatchSource::kEveryCrossing:
      said.push_back(
          "Every at-risk crossing of the net is taken as a catch: the catches and sizes are "
          "those of the most catching net imaginable. Field counts, or the chance that a "
          "crossing is a catch, make them those of real nets.");
      break;
    case CatchSource::kFieldRate:
      said.push_back(
          "The field rate is taken as exact: the intervals carry no uncertainty of it; field "
          "counts would carry it.");
      break;
    case CatchSource::kKnownRate:
      said.push_back(
          "The control catch rate is taken as exact: the sizes carry no uncertainty of it.");
      break;
    default:
      break;
  }
  said.push_back(
      s.dispersion.empty()
          ? "Catches per soak are Poisson: every soak of an arm has the same expected catch, "
            "independently of the others."
          : "Catches per soak are negative binomial, with variance μ + μ²/k for the k given.");
  if (plan::VesselCv(s) > 0) {
    said.push_back(
        "Vessels differ in their catch rate by a gamma effect with a coefficient of "
        "variation of " +
        ReadableText(plan::VesselCv(s)) + ".");
  }
  if (s.treatment_soak_factor != 1) {
    said.push_back("Catch is taken in proportion to soak time: a treatment soak " +
                   ReadableText(s.treatment_soak_factor) + " times as long catches " +
                   ReadableText(s.treatment_soak_factor) + " times as much, with no reduction.");
  }
  if (s.treatment_combination) {
    said.push_back("A treatment soak catches, with no reduction, what the study's combination " +
                   std::to_string(*s.treatment_combination) + " catches.");
  }
  return said;
}

std::vector<std::string> MethodSentences(const plan::TrialPlan& plan) {
  const PlanSettings& s = plan.settings;
  std::vector<std::string> said;
  if (!plan::SimulatesCatches(s)) {
    const plan::RateTest test = plan::PlannedTest(s);
    said.push_back("Each trial size is the smallest number of control soaks at which the " +
                   TestWords(test) +
                   " test, two-sided as two one-sided tests at half the level, reaches the target "
                   "power; its power is summed exactly over both arms' " +
                   (s.dispersion.empty() ? "Poisson" : "negative-binomial") + " totals.");
    switch (test) {
      case plan::RateTest::kConditionalExact:
        said.push_back(
            "The conditional exact test takes the treatment total given both arms' "
            "total as binomial: its actual size never exceeds the level.");
        break;
      case plan::RateTest::kScore:
        said.push_back(
            "The score test compares the treatment total given both totals with the "
            "normal quantile: its actual size may exceed the level a little.");
        break;
      case plan::RateTest::kWald:
        said.push_back(
            "The Wald test compares the log ratio of the arms' rates with the normal "
            "quantile; an arm that caught nothing counts as half a catch.");
        break;
      case plan::RateTest::kNegativeBinomialConditional:
        said.push_back(
            "The negative-binomial conditional test takes the treatment total given both "
            "arms' total as beta-binomial, with the catches' k: its actual size never exceeds "
            "the level when k is right.");
        break;
      case plan::RateTest::kQuasiPoisson:
      case plan::RateTest::kSignFlip:
        break;  // not a function of the totals: simulated
    }
  } else {
    said.push_back(
        "Each trial size is the fewest vessels whose simulated power reaches the target, from " +
        std::to_string(s.simulations) +
        " simulated trials per size on common random numbers "
        "(seed " +
        std::to_string(s.seed) +
        "); the simulated power and actual size carry 95 % Clopper–Pearson intervals of the "
        "simulation's own error.");
    said.push_back(s.design == plan::VesselDesign::kWithin
                       ? "Each simulated trial is analysed by the conditional exact test "
                         "stratified by vessel; with overdispersed catches it rejects more often "
                         "than the level, as its simulated size shows."
                       : "Each simulated trial is analysed by a quasi-Poisson Wald test of the "
                         "arms' totals against Student's t.");
  }
  switch (plan.source) {
    case CatchSource::kFieldCount:
      said.push_back(
          "The catch rate's 95 % interval carries the field count's uncertainty (Garwood's exact "
          "Poisson interval) and both simulated rows' (Clopper–Pearson), combined on the log "
          "scale (the method of variance estimates recovery).");
      break;
    case CatchSource::kFieldRate:
      said.push_back(
          "The catch rate's 95 % interval carries both simulated rows' uncertainty "
          "(Clopper–Pearson), combined on the log scale.");
      break;
    case CatchSource::kCountAlone:
      said.push_back(
          "The catch rate's 95 % interval is Garwood's exact Poisson interval of the field count.");
      break;
    case CatchSource::kEveryCrossing:
    case CatchSource::kGivenQ:
      said.push_back("The catch rate's 95 % interval is that of the study's catch area.");
      break;
    case CatchSource::kKnownRate:
      break;
  }
  said.push_back(
      "The closed forms of Zhu and Lakkis (2014), methods 1 to 3, are quick looks only, shown "
      "with the exact power of the plan's test at their sizes: at few expected catches they "
      "miss the target both ways.");
  return said;
}

}  // namespace zelmora::report
