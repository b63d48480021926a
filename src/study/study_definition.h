// A study as its author defines it: the values of every parameter, the turn algorithms, how
// many animals each combination swims, and the seed.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/field_rules.h"
#include "model/turn_algorithms.h"
#include "study/deterrent_parameters.h"
#include "study/uncertain_parameters.h"

namespace zelmora {

// The parameters a study can vary, in the grid's order (the last one varies fastest).
enum class StudyParameter {
  kSpeed,
  kTurnInterval,
  kBiasDirection,
  kTurnPercent,
  kRisk,
  kSafe,
  kNetLength,
  kSoakHours,
};

struct StudyParameterInfo {
  StudyParameter parameter;
  ParamField field;         // the settings field whose rule turns a value's text into its value
  std::string_view key;     // in a study file
  std::string_view option;  // on the command line
  bool whole;               // whole numbers only
  std::string_view help;    // what it is, with its unit
};

inline constexpr std::array<StudyParameterInfo, 8> kStudyParameters = {{
    {StudyParameter::kSpeed, ParamField::kSpeed, "speed", "--speed", false,
     "swimming speed, metres per second (at least 0.01)"},
    {StudyParameter::kTurnInterval, ParamField::kTurnInt, "turn_interval", "--turn-interval", true,
     "turn interval, seconds (2 to 28800)"},
    {StudyParameter::kBiasDirection, ParamField::kCompass, "bias_direction", "--bias-direction",
     true, "bias direction of the directional algorithm, whole degrees (above 359 means 0)"},
    {StudyParameter::kTurnPercent, ParamField::kTurnRange, "turn_percent", "--turn-percent", true,
     "turn percentage, per cent of half a turn (at most 100)"},
    {StudyParameter::kRisk, ParamField::kRisk, "risk", "--risk", true,
     "turn intervals at risk per dive cycle (at most 100)"},
    {StudyParameter::kSafe, ParamField::kSafe, "safe", "--safe", true,
     "safe turn intervals per dive cycle (at most 100)"},
    {StudyParameter::kNetLength, ParamField::kNetLength, "net_length", "--net-length", true,
     "net length, metres (100 to 25000)"},
    {StudyParameter::kSoakHours, ParamField::kSoakHours, "soak_hours", "--soak-hours", false,
     "soak time, hours (whole minutes)"},
}};

// How many animals each combination swims. Either a fixed number, or blocks of trials until the
// 95 % interval of % caught is narrow enough (after whole blocks, in trial order), at most
// max_trials.
struct TrialBudget {
  int64_t trials = 10000;           // the fixed number, when no precision target is set
  double half_width_points = 0;     // target: half-width at most this, percentage points
  double relative_half_width = 0;   // target: half-width at most this share of % caught
  int64_t max_trials = 10'000'000;  // the cap under a precision target
  int64_t block = 1000;             // trials per unit of work and per check of the target

  bool HasPrecisionTarget() const { return half_width_points > 0 || relative_half_width > 0; }
  // The most trials a combination may run.
  int64_t MostTrials() const { return HasPrecisionTarget() ? max_trials : trials; }
  // Whether a combination that has run `trials` trials and caught `caught` is done.
  bool Satisfied(int64_t caught, int64_t trials) const;
  // Whether `caught` of `trials` meets the precision target (never without one).
  bool MeetsTarget(int64_t caught, int64_t trials) const;
};

// The most trials a combination may run, and the largest block: every count of a study, summed
// over a million combinations, stays far within 64 bits.
inline constexpr int64_t kMostTrials = 1'000'000'000'000;

// A value that its settings field's rule changed: a net length of 1 runs as 100 m.
struct ValueChange {
  std::string key;    // the study key: "net_length"
  std::string given;  // the value's text as given: "1"
  std::string used;   // the value the rule made of it, as results.csv writes it: "100"
  bool operator==(const ValueChange&) const = default;
};

struct StudyDefinition {
  uint64_t seed = 1;
  std::vector<int32_t> algorithms = {TurnAheadBias};
  // The texts of each parameter's values, by StudyParameter; one value, the settings field's
  // default text, unless the study says otherwise.
  std::array<std::vector<std::string>, kStudyParameters.size()> values;
  TrialBudget budget;
  // The study file's [plan] table, key by key, each value as text (a list as its texts): the
  // trial planning that the study's results are to be turned into once it is complete.
  std::map<std::string, std::vector<std::string>> planning;
  // The texts of each deterrent parameter's values, by DeterrentParameter (a layout of
  // pinger_positions as "a,b,c"); empty where the study does not give the key.
  std::array<std::vector<std::string>, kDeterrentParameters.size()> deterrent;
  // The study file's [uncertain] table: parameters given a distribution instead of values, and
  // how many draws of them each combination of the others runs (none when Empty).
  UncertainTable uncertain;

  StudyDefinition();
  std::vector<std::string>& ValuesOf(StudyParameter p) { return values[static_cast<size_t>(p)]; }
  const std::vector<std::string>& ValuesOf(StudyParameter p) const {
    return values[static_cast<size_t>(p)];
  }
  std::vector<std::string>& ValuesOf(DeterrentParameter p) {
    return deterrent[static_cast<size_t>(p)];
  }
  const std::vector<std::string>& ValuesOf(DeterrentParameter p) const {
    return deterrent[static_cast<size_t>(p)];
  }
  // Whether the [uncertain] table gives key a distribution.
  [[nodiscard]] bool IsUncertain(std::string_view key) const {
    for (const UncertainParameter& parameter : uncertain.parameters)
      if (parameter.key == key) return true;
    return false;
  }
  // Whether the study puts pingers on its nets: a layout is given.
  [[nodiscard]] bool HasPingers() const {
    return !ValuesOf(DeterrentParameter::kPingerSpacing).empty() ||
           !ValuesOf(DeterrentParameter::kPingerPositions).empty();
  }
};

}  // namespace zelmora
