#include "plan/plan_options.h"

#include <optional>
#include <type_traits>

#include "plan/input_error.h"
#include "support/nearest_name.h"
#include "support/number_text.h"

namespace zelmora::plan {
namespace {

template <class T>
T NumberOf(std::string_view option, const std::string& text) {
  const std::optional<T> value = ParseNumber<T>(text);
  if (!value) {
    throw InputError(std::string(option) + ": \"" + text + "\" is not " +
                     (std::is_floating_point_v<T> ? "a number" : "a whole number"));
  }
  return *value;
}

template <class>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// Reads texts into the field settings.*kField, whatever its kind: a list replaces the default
// list; an empty text leaves the default.
template <auto kField>
void Read(PlanSettings& settings, const std::vector<std::string>& texts, std::string_view option) {
  auto& field = settings.*kField;
  using Field = std::remove_reference_t<decltype(field)>;
  if constexpr (IsVector<Field>::value) {
    if (texts.empty()) return;
    field.clear();
    for (const std::string& text : texts)
      field.push_back(NumberOf<typename Field::value_type>(option, text));
  } else if (!texts.empty() && !texts.front().empty()) {
    if constexpr (std::is_arithmetic_v<Field>) {
      field = NumberOf<Field>(option, texts.front());
    } else {
      field = NumberOf<typename Field::value_type>(option, texts.front());
    }
  }
}

}  // namespace

const std::array<PlanOption, 14> kPlanOptions = {{
    {"density", "--density", "D",
     "densities where the trial will run, animals per km², e.g. 0.5,1,2", true, true,
     &Read<&PlanSettings::density>},
    {"reduction", "--reduction", "R",
     "reductions of the catch rate to detect, between 0 and 1 [default: 0.5,0.75]", true, false,
     &Read<&PlanSettings::reduction>},
    {"alpha", "--alpha", "A",
     "significance level of the two-sided test, between 0 and 1 [default: 0.05]", false, false,
     &Read<&PlanSettings::alpha>},
    {"power", "--power", "P", "power to detect the reduction, between 0 and 1 [default: 0.8]",
     false, false, &Read<&PlanSettings::power>},
    {"dispersion", "--dispersion", "K",
     "k of negative-binomial catches per soak (variance μ + μ²/k), more than 0 [default: "
     "Poisson catches]",
     false, false, &Read<&PlanSettings::dispersion>},
    {"catch_probability", "--catch-probability", "Q",
     "q, the chance that an at-risk crossing of the net is a catch, more than 0 and at most 1 "
     "[default: 1]",
     false, false, &Read<&PlanSettings::catch_probability>},
    {"observed_rate", "--observed-rate", "C",
     "calibrate q instead: catches per control soak observed in the field", false, false,
     &Read<&PlanSettings::observed_rate>},
    {"observed_density", "--observed-density", "D0",
     "animals per km² where --observed-rate was observed", false, false,
     &Read<&PlanSettings::observed_density>},
    {"observed_combination", "--observed-combination", "N",
     "the combination whose net and soak match the observed ones (needed when the results hold "
     "more than one)",
     false, false, &Read<&PlanSettings::observed_combination>},
    {"allocation", "--allocation", "RHO", "treatment soaks per control soak [default: 1]", false,
     false, &Read<&PlanSettings::allocation>},
    {"treatment_soak_factor", "--treatment-soak-factor", "F",
     "length of a treatment soak over a control soak [default: 1]", false, false,
     &Read<&PlanSettings::treatment_soak_factor>},
    {"combination", "--combination", "N",
     "combinations for the density and power charts, e.g. 1,4 [default: all of at most 4; else "
     "those of smallest, median and largest catch]",
     true, false, &Read<&PlanSettings::combination>},
    {"simulations", "--simulations", "N",
     "simulated trials that check each trial size's power, 0 for none [default: 10000]", false,
     false, &Read<&PlanSettings::simulations>},
    {"seed", "--seed", "S", "seed of the simulated trials [default: 1]", false, false,
     &Read<&PlanSettings::seed>},
}};

PlanSettings PlanSettingsOf(const std::map<std::string, std::vector<std::string>>& texts_by_key) {
  PlanSettings settings;
  for (const auto& [key, texts] : texts_by_key) {
    const PlanOption* found = nullptr;
    for (const PlanOption& option : kPlanOptions)
      if (option.key == key) found = &option;
    if (!found) {
      std::vector<std::string> keys;
      for (const PlanOption& option : kPlanOptions) keys.emplace_back(option.key);
      throw InputError(key + ": not a key of a plan" + DidYouMean(key, keys));
    }
    if (!found->list && texts.size() != 1) throw InputError(key + ": one value, not a list");
  }
  // In the table's order, so that the first bad text reported does not depend on the keys'.
  for (const PlanOption& option : kPlanOptions) {
    const auto given = texts_by_key.find(std::string(option.key));
    if (given != texts_by_key.end()) option.read(settings, given->second, option.option);
  }
  return settings;
}

}  // namespace zelmora::plan
