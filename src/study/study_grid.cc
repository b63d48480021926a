#include "study/study_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "model/soak_step.h"
#include "study/uncertain_parameters.h"
#include "support/failure.h"
#include "support/input_error.h"
#include "support/int32.h"
#include "support/number_text.h"
#include "support/random.h"
#include "support/real.h"

namespace zelmora {

namespace {

uint64_t KeyOf(int32_t algorithm, const SimParams& p) {
  uint64_t key = 0x5A454C4D4F5241u;
  for (const uint32_t value : {static_cast<uint32_t>(algorithm), std::bit_cast<uint32_t>(p.Speed),
                               static_cast<uint32_t>(p.TurnInt), static_cast<uint32_t>(p.Compass),
                               static_cast<uint32_t>(p.TurnRange), static_cast<uint32_t>(p.Risk),
                               static_cast<uint32_t>(p.Safe), static_cast<uint32_t>(p.Length),
                               static_cast<uint32_t>(p.SoakMins)})
    key = SplitMix64(key + value);
  return key;
}

// Copies the one field of `from` that parameter sets into `to`.
void CopyField(StudyParameter parameter, const SimParams& from, SimParams& to) {
  switch (parameter) {
    case StudyParameter::kSpeed:
      to.Speed = from.Speed;
      break;
    case StudyParameter::kTurnInterval:
      to.TurnInt = from.TurnInt;
      break;
    case StudyParameter::kBiasDirection:
      to.Compass = from.Compass;
      break;
    case StudyParameter::kTurnPercent:
      to.TurnRange = from.TurnRange;
      break;
    case StudyParameter::kRisk:
      to.Risk = from.Risk;
      break;
    case StudyParameter::kSafe:
      to.Safe = from.Safe;
      break;
    case StudyParameter::kNetLength:
      to.Length = from.Length;
      break;
    case StudyParameter::kSoakHours:
      to.SoakMins = from.SoakMins;
      break;
  }
}

// The value of parameter in p, in the unit of its study key (hours for the soak).
Real UsedValue(StudyParameter parameter, const SimParams& p) {
  switch (parameter) {
    case StudyParameter::kSpeed:
      return p.Speed;
    case StudyParameter::kTurnInterval:
      return p.TurnInt;
    case StudyParameter::kBiasDirection:
      return p.Compass;
    case StudyParameter::kTurnPercent:
      return p.TurnRange;
    case StudyParameter::kRisk:
      return p.Risk;
    case StudyParameter::kSafe:
      return p.Safe;
    case StudyParameter::kNetLength:
      return p.Length;
    case StudyParameter::kSoakHours:
      return p.SoakMins / 60.0L;
  }
  return 0;
}

// The value as results.csv writes it.
std::string UsedText(const StudyParameterInfo& info, const SimParams& p) {
  if (info.parameter == StudyParameter::kSpeed) return ShortestText(p.Speed);
  if (info.parameter == StudyParameter::kSoakHours) return ShortestText(p.SoakMins / 60.0);
  return std::to_string(static_cast<int64_t>(UsedValue(info.parameter, p)));
}

// Whether the rule changed the value text gives, beyond storing it as a single.
bool RuleChanged(const StudyParameterInfo& info, std::string_view text, const SimParams& p) {
  const Real given =
      info.whole ? static_cast<Real>(ParseIntText(text).value) : ParseRealText(text).value;
  const Real used = UsedValue(info.parameter, p);
  return std::fabs(used - given) > 1e-6L * std::fabs(given) || (given == 0) != (used == 0);
}

bool MayBeNegative(StudyParameter parameter) {
  return parameter != StudyParameter::kRisk && parameter != StudyParameter::kSafe &&
         parameter != StudyParameter::kTurnPercent;
}

// The deterrent of values, one text per parameter, for the net of p. Raises InputError naming
// the key for a pinger beyond the net and for more pingers than a net may carry.
DeterrentParams DeterrentOf(
    const std::array<const std::string*, kDeterrentParameters.size()>& texts, const SimParams& p) {
  const auto value = [&texts](DeterrentParameter parameter) {
    return ParseNumber<double>(*texts[static_cast<size_t>(parameter)]).value_or(0);
  };
  using D = DeterrentParameter;
  DeterrentParams d;
  const std::string& spacing = *texts[static_cast<size_t>(D::kPingerSpacing)];
  const std::string& layout = *texts[static_cast<size_t>(D::kPingerPositions)];
  if (!spacing.empty()) {
    d.spacing_m = value(D::kPingerSpacing);
    d.positions_m = PingerPositionsBySpacing(*d.spacing_m, p.Length);
    if (static_cast<int64_t>(d.positions_m.size()) > kMostPingers) {
      throw InputError("pinger_spacing '" + spacing + "': more than " +
                       std::to_string(kMostPingers) + " pingers on a net of " + IntText(p.Length) +
                       " m");
    }
  } else {
    d.positions_m = LayoutPositions(layout);
    if (d.positions_m.back() > p.Length) {
      throw InputError("pinger_positions '" + layout + "': a pinger beyond the net's " +
                       IntText(p.Length) + " m");
    }
  }
  for (const DeterrentParameterInfo& info : kDeterrentParameters) {
    if (info.parameter != D::kPingerSpacing && info.parameter != D::kPingerPositions)
      d.*MemberOf(info.parameter) = value(info.parameter);
  }
  return d;
}

// The values of each deterrent parameter a study's grid runs through, each checked again (a
// study.json may have been edited): for a study with pingers, the values given or the
// default; "" for the layout key not used. All empty without pingers. Raises InputError naming
// the key for a deterrent key without a layout and for both layouts.
std::array<std::vector<std::string>, kDeterrentParameters.size()> DeterrentValuesOf(
    const StudyDefinition& definition) {
  std::array<std::vector<std::string>, kDeterrentParameters.size()> values;
  const bool spacing = !definition.ValuesOf(DeterrentParameter::kPingerSpacing).empty();
  const bool positions = !definition.ValuesOf(DeterrentParameter::kPingerPositions).empty();
  if (spacing && positions)
    throw InputError("pinger_spacing and pinger_positions: one layout or the other, not both");
  for (const DeterrentParameterInfo& info : kDeterrentParameters) {
    const std::vector<std::string>& given = definition.ValuesOf(info.parameter);
    if (!definition.HasPingers()) {
      if (!given.empty()) {
        throw InputError(std::string(info.key) +
                         ": pingers need a layout: give pinger_spacing or pinger_positions");
      }
      continue;
    }
    std::vector<std::string>& used = values[static_cast<size_t>(info.parameter)];
    if (given.empty()) {
      used = {std::string(info.default_text)};
      continue;
    }
    for (const std::string& text : given) {
      try {
        const std::vector<std::string> checked = DeterrentValues(info, text);
        if (checked.size() != 1) throw InputError("'" + text + "' is not one value");
      } catch (const InputError& error) {
        throw InputError(std::string(info.key) + ": " + error.what());
      }
    }
    used = given;
  }
  return values;
}

// Raises InputError, naming the key, where definition gives an uncertain parameter values too
// (a list, or a pingers' value), or a pingers' parameter without a layout.
void CheckUncertainHasNoValues(const StudyDefinition& definition) {
  for (const UncertainParameter& parameter : definition.uncertain.parameters) {
    const std::string clash = parameter.key +
                              ": given values and a distribution in [uncertain]; a parameter "
                              "takes one or the other";
    if (const DeterrentParameterInfo* info = DeterrentParameterOf(parameter.key)) {
      if (!definition.ValuesOf(info->parameter).empty()) throw InputError(clash);
      if (!definition.HasPingers()) {
        throw InputError(parameter.key +
                         ": pingers need a layout: give pinger_spacing or pinger_positions");
      }
    }
    for (const StudyParameterInfo& info : kStudyParameters)
      if (info.key == parameter.key && definition.ValuesOf(info.parameter).size() != 1)
        throw InputError(clash);
  }
}

std::string Described(const Combination& c) {
  const SimParams& p = c.params;
  return "combination " + std::to_string(c.index) + " (" + std::string(AlgorithmName(c.algorithm)) +
         ", speed " + RealText(p.Speed, ".") + " m/s, turn interval " + IntText(p.TurnInt) +
         " s, risk " + IntText(p.Risk) + ", safe " + IntText(p.Safe) + ", net " +
         IntText(p.Length) + " m, soak " + IntText(p.SoakMins) + " min)";
}

}  // namespace

StudyGrid::StudyGrid(const StudyDefinition& definition)
    : algorithms_(definition.algorithms), deterrent_(DeterrentValuesOf(definition)) {
  if (algorithms_.empty()) throw InputError("algorithm: an empty list");
  long double size = static_cast<long double>(algorithms_.size());
  for (const std::vector<std::string>& values : deterrent_)
    size *= std::max<size_t>(1, values.size());
  for (const StudyParameterInfo& info : kStudyParameters) {
    const std::vector<std::string>& texts = definition.ValuesOf(info.parameter);
    if (texts.empty()) throw InputError(std::string(info.key) + ": an empty list");
    std::vector<SimParams>& applied = applied_[static_cast<size_t>(info.parameter)];
    for (const std::string& text : texts) {
      SimParams p;
      try {
        ApplyFieldText(info.field, text, p);
      } catch (const Failure& failure) {
        throw InputError(std::string(info.key) + " '" + text + "': " + failure.what());
      }
      if (info.parameter == StudyParameter::kSoakHours && p.SoakMins > INT32_MAX / 60) {
        throw InputError(std::string(info.key) + " '" + text + "': a soak time counts at most " +
                         IntText(INT32_MAX / 60) + " minutes");
      }
      if (!MayBeNegative(info.parameter) && UsedValue(info.parameter, p) < 0)
        throw InputError(std::string(info.key) + " '" + text + "': 0 or more in a study");
      const ValueChange change{std::string(info.key), text, UsedText(info, p)};
      if (RuleChanged(info, text, p) &&
          std::find(changes_.begin(), changes_.end(), change) == changes_.end())
        changes_.push_back(change);
      applied.push_back(p);
    }
    size *= texts.size();
  }
  if (!definition.uncertain.Empty()) {
    CheckUncertainTable(definition.uncertain);
    CheckUncertainHasNoValues(definition);
    draws_ = definition.uncertain.draws;
    uncertain_ = definition.uncertain.parameters;
    drawn_ = UncertainDraws(definition.uncertain, definition.seed);
    for (const std::vector<std::string>& texts : drawn_) {
      SimParams& p = drawn_params_.emplace_back();
      for (size_t j = 0; j < texts.size(); ++j) {
        for (const StudyParameterInfo& info : kStudyParameters)
          if (info.key == uncertain_[j].key) ApplyFieldText(info.field, texts[j], p);
      }
    }
    size *= static_cast<long double>(draws_);
  }
  if (size > kMostCombinations) {
    throw InputError(
        "the grid holds " + RealText(size, ".") + " combinations; a study holds at most " +
        std::to_string(kMostCombinations) +
        (draws_ > 0 ? " (its grid points × its " + std::to_string(draws_) + " draws)" : ""));
  }
  size_ = static_cast<int64_t>(size);
  for (int64_t index = 1; index <= size_; ++index) Derive(index);
}

Combination StudyGrid::At(int64_t index) const {
  return Derive(index);
}

Combination StudyGrid::Derive(int64_t index) const {
  Combination c;
  c.index = index;
  int64_t rest = index - 1;
  if (draws_ > 0) {
    c.draw = rest % draws_ + 1;
    rest /= draws_;
  }
  std::array<const std::string*, kDeterrentParameters.size()> deterrent{};
  for (size_t k = kDeterrentParameters.size(); k-- > 0;) {
    const std::vector<std::string>& values = deterrent_[k];
    if (values.empty()) continue;
    const auto n = static_cast<int64_t>(values.size());
    deterrent[k] = &values[static_cast<size_t>(rest % n)];
    rest /= n;
  }
  for (size_t k = kStudyParameters.size(); k-- > 0;) {
    const std::vector<SimParams>& applied = applied_[k];
    const auto n = static_cast<int64_t>(applied.size());
    CopyField(kStudyParameters[k].parameter, applied[static_cast<size_t>(rest % n)], c.params);
    rest /= n;
  }
  c.algorithm = algorithms_[static_cast<size_t>(rest)];
  if (c.draw > 0) {
    const auto draw = static_cast<size_t>(c.draw - 1);
    for (size_t j = 0; j < uncertain_.size(); ++j) {
      if (const DeterrentParameterInfo* info = DeterrentParameterOf(uncertain_[j].key)) {
        deterrent[static_cast<size_t>(info->parameter)] = &drawn_[draw][j];
        continue;
      }
      for (const StudyParameterInfo& info : kStudyParameters)
        if (info.key == uncertain_[j].key) CopyField(info.parameter, drawn_params_[draw], c.params);
    }
  }
  c.key = KeyOf(c.algorithm, c.params);
  // A drawn pingers' value is part of the key (a drawn study parameter is already).
  for (size_t j = 0; c.draw > 0 && j < uncertain_.size(); ++j) {
    if (DeterrentParameterOf(uncertain_[j].key)) {
      const double value =
          ParseNumber<double>(drawn_[static_cast<size_t>(c.draw - 1)][j]).value_or(0);
      c.key = SplitMix64(c.key + std::bit_cast<uint64_t>(value));
    }
  }

  SimParams& p = c.params;
  if (WrapAdd(p.Risk, p.Safe) == 0) {
    throw InputError(Described(c) + ": a dive cycle of no intervals (risk + safe = 0)");
  }
  try {
    DeriveSoakStep(p, c.step);
  } catch (const Failure& failure) {
    throw InputError(Described(c) + ": " +
                     (c.step.SwimCount == 0 ? "the soak is shorter than one turn interval"
                                            : std::string(failure.what())));
  }
  if (deterrent.front()) {
    try {
      c.deterrent = DeterrentOf(deterrent, p);
    } catch (const InputError& error) {
      throw InputError(std::string(error.what()) + " (" + Described(c) + ")");
    }
  }
  // A trial places its animal at whole metres of 32 bits.
  constexpr Real kMostMetres = 2147483647.5L;
  if (!(c.step.ArenaWidth < kMostMetres && p.Travel * 2.0L < kMostMetres)) {
    throw InputError(Described(c) + ": an arena too wide to place an animal in (" +
                     RealText(c.step.ArenaWidth, ".") + " m)");
  }
  return c;
}

}  // namespace zelmora
