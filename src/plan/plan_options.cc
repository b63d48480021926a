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

// Reads the one text that names a choice of `choices` into settings.*kField.
template <auto kField, class Value, size_t kCount>
void ReadChoice(PlanSettings& settings, const std::vector<std::string>& texts,
                std::string_view option,
                const std::array<std::pair<std::string_view, Value>, kCount>& choices) {
  if (texts.empty() || texts.front().empty()) return;
  std::string names;
  for (const auto& [name, value] : choices) {
    if (texts.front() == name) {
      settings.*kField = value;
      return;
    }
    names += (names.empty() ? "" : ", ") + std::string(name);
  }
  throw InputError(std::string(option) + ": \"" + texts.front() + "\" is not one of " + names);
}

// Reads the two texts of a pair option ("LOW,HIGH", "N,AREA") into settings.*kField as
// make(first, second).
template <auto kField, class First, class Second, class Make>
void ReadPair(PlanSettings& settings, const std::vector<std::string>& texts,
              std::string_view option, std::string_view what, Make make) {
  if (texts.empty()) return;
  if (texts.size() != 2) {
    throw InputError(std::string(option) + ": two values, " + std::string(what) + " (got " +
                     std::to_string(texts.size()) + ")");
  }
  settings.*kField = make(NumberOf<First>(option, texts[0]), NumberOf<Second>(option, texts[1]));
}

template <auto kField>
void ReadRange(PlanSettings& settings, const std::vector<std::string>& texts,
               std::string_view option) {
  ReadPair<kField, double, double>(settings, texts, option, "its low and high end",
                                   [](double low, double high) {
                                     return ValueRange{low, high};
                                   });
}

template <auto kField>
void ReadSurvey(PlanSettings& settings, const std::vector<std::string>& texts,
                std::string_view option) {
  ReadPair<kField, int64_t, double>(settings, texts, option,
                                    "the animals counted and the area surveyed in km²",
                                    [](int64_t animals, double area) {
                                      return DensitySurvey{animals, area};
                                    });
}

void ReadTest(PlanSettings& settings, const std::vector<std::string>& texts,
              std::string_view option) {
  ReadChoice<&PlanSettings::test>(settings, texts, option, kTestNames);
}

constexpr std::array<std::pair<std::string_view, VesselDesign>, 2> kDesignNames = {{
    {"within", VesselDesign::kWithin},
    {"between", VesselDesign::kBetween},
}};

void ReadDesign(PlanSettings& settings, const std::vector<std::string>& texts,
                std::string_view option) {
  ReadChoice<&PlanSettings::design>(settings, texts, option, kDesignNames);
}

constexpr std::array<std::pair<std::string_view, bool>, 2> kReductionSources = {{
    {"typed", false},
    {"study", true},
}};

void ReadReductionSource(PlanSettings& settings, const std::vector<std::string>& texts,
                         std::string_view option) {
  ReadChoice<&PlanSettings::reduction_from_study>(settings, texts, option, kReductionSources);
}

}  // namespace

const std::array<std::pair<std::string_view, RateTest>, 6> kTestNames = {{
    {"conditional", RateTest::kConditionalExact},
    {"score", RateTest::kScore},
    {"wald", RateTest::kWald},
    {"nb-conditional", RateTest::kNegativeBinomialConditional},
    {"quasi-poisson", RateTest::kQuasiPoisson},
    {"sign-flip", RateTest::kSignFlip},
}};

std::string_view TestName(RateTest test) {
  for (const auto& [name, value] : kTestNames)
    if (value == test) return name;
  return "";
}

std::string_view DesignName(VesselDesign design) {
  return design == VesselDesign::kWithin ? "within" : "between";
}

const std::array<PlanOption, kPlanOptionCount> kPlanOptions = {{
    {"density", "--density", "D",
     "densities where the trial will run, animals per km², e.g. 0.5,1,2 (needed with a study, "
     "unless --density-interval or --density-survey gives it)",
     true, &Read<&PlanSettings::density>},
    {"density_interval", "--density-interval", "LOW,HIGH",
     "the trial's density known only as a 95 % interval instead: log-normal between LOW and "
     "HIGH, its median the density planned; carried into the expected catch and the assurance",
     true, &ReadRange<&PlanSettings::density_interval>},
    {"density_survey", "--density-survey", "N,AREA",
     "the trial's density from a survey instead: N animals counted in AREA km² (N at most 1e9), "
     "its Poisson uncertainty carried like the interval's",
     true, &ReadSurvey<&PlanSettings::density_survey>},
    {"reduction", "--reduction", "R",
     "reductions of the catch rate to detect, between 0 and 1 [default: 0.5,0.75]", true,
     &Read<&PlanSettings::reduction>},
    {"reduction_source", "--reduction-source", "SOURCE",
     "typed: the reductions given (--reduction); study: each combination's own, the reduction "
     "its pingers gave in the study, with the uncertainty of its paired catches (a study with "
     "pingers) [default: typed]",
     false, &ReadReductionSource},
    {"reduction_sd", "--reduction-sd", "SD",
     "the reduction known only roughly: each reduction the mean of a normal of this standard "
     "deviation (cut off at 1; a reduction of 0 or less detects nothing), more than 0 and at "
     "most 10, for the assurance [default: each reduction exact]",
     false, &Read<&PlanSettings::reduction_sd>},
    {"reduction_range", "--reduction-range", "LOW,HIGH",
     "or the reduction uniform between LOW and HIGH (from -1 to below 1), every --reduction "
     "inside it, for the assurance",
     true, &ReadRange<&PlanSettings::reduction_range>},
    {"alpha", "--alpha", "A",
     "significance levels of the two-sided test, between 0 and 1 [default: 0.05]", true,
     &Read<&PlanSettings::alpha>},
    {"power", "--power", "P", "powers to detect the reduction, between 0 and 1 [default: 0.8]",
     true, &Read<&PlanSettings::power>},
    {"assurance", "--assurance", "A",
     "the expected power over what is uncertain (the catch rate's, the densities' and the "
     "reduction's uncertainty) to size for, between 0 and 1 [default: 0.8]",
     false, &Read<&PlanSettings::assurance>},
    {"dispersion", "--dispersion", "K",
     "k of negative-binomial catches per soak (variance μ + μ²/k), more than 0 and at most 1e9 "
     "[default: Poisson catches]",
     true, &Read<&PlanSettings::dispersion>},
    {"test", "--test", "TEST",
     "the test the trial is analysed with: conditional (exact; its size above alpha for "
     "overdispersed catches), score, wald, nb-conditional (the conditional test of "
     "negative-binomial totals at the plan's k), quasi-poisson or sign-flip (the randomization "
     "test of the vessels' differences; both simulated) [default: one that holds its level: "
     "conditional for Poisson catches, nb-conditional for negative-binomial ones, sign-flip "
     "where the effect varies between vessels fishing both arms, quasi-poisson for whole "
     "vessels per arm]",
     false, &ReadTest},
    {"catch_probability", "--catch-probability", "Q",
     "q, the chance that an at-risk crossing of the net is a catch, more than 0 and at most 1 "
     "[default: 1, every at-risk crossing a catch, unless calibrated]",
     false, &Read<&PlanSettings::catch_probability>},
    {"observed_catches", "--observed-catches", "X",
     "calibrate q from field counts: X catches observed in --observed-soaks control soaks (at "
     "most 1e9)",
     false, &Read<&PlanSettings::observed_catches>},
    {"observed_soaks", "--observed-soaks", "M",
     "control soaks in which --observed-catches were caught (1 to 1e9)", false,
     &Read<&PlanSettings::observed_soaks>},
    {"observed_dispersion", "--observed-dispersion", "K0",
     "k of the field counts per soak, more than 0 [default: Poisson counts]", false,
     &Read<&PlanSettings::observed_dispersion>},
    {"observed_rate", "--observed-rate", "C",
     "calibrate q from a bare catch rate per control soak instead: carries no field uncertainty",
     false, &Read<&PlanSettings::observed_rate>},
    {"observed_density", "--observed-density", "D0",
     "animals per km² where the field catches were observed", false,
     &Read<&PlanSettings::observed_density>},
    {"observed_density_interval", "--observed-density-interval", "LOW,HIGH",
     "that density known only as a 95 % interval instead (log-normal, its median the density)",
     true, &ReadRange<&PlanSettings::observed_density_interval>},
    {"observed_density_survey", "--observed-density-survey", "N,AREA",
     "that density from a survey instead: N animals counted in AREA km²", true,
     &ReadSurvey<&PlanSettings::observed_density_survey>},
    {"observed_combination", "--observed-combination", "N",
     "the combination whose net and soak match the observed ones (needed when the results hold "
     "more than one)",
     false, &Read<&PlanSettings::observed_combination>},
    {"control_rate", "--control-rate", "C", "without a study: the known catch per control soak",
     false, &Read<&PlanSettings::control_rate>},
    {"allocation", "--allocation", "RHO",
     "treatment soaks per control soak, more than 0 and at most 1e6 (with vessels: treatment "
     "soaks per vessel, or treatment vessels, per control one, rounded up) [default: 1]",
     false, &Read<&PlanSettings::allocation>},
    {"treatment_soak_factor", "--treatment-soak-factor", "F",
     "length of a treatment soak over a control soak, taking catch in proportion to soak time "
     "[default: 1]",
     false, &Read<&PlanSettings::treatment_soak_factor>},
    {"treatment_combination", "--treatment-combination", "N",
     "the combination whose net and soak match a treatment soak: its catch under no reduction",
     false, &Read<&PlanSettings::treatment_combination>},
    {"soaks", "--soaks", "N",
     "control soaks of a trial to assess (1 to 1e8): its power and the smallest reduction it "
     "detects",
     false, &Read<&PlanSettings::soaks>},
    {"vessel_cv", "--vessel-cv", "CV",
     "coefficient of variation of a vessel's catch rate (gamma), 0 to 100 [default: 0]", false,
     &Read<&PlanSettings::vessel_cv>},
    {"vessel_k", "--vessel-k", "K",
     "the vessel effect as a gamma shape k = 1/CV² instead, at least 0.0001", false,
     &Read<&PlanSettings::vessel_k>},
    {"vessel_treatment_cv", "--vessel-treatment-cv", "CV",
     "coefficient of variation of the treatment's effect between vessels (gamma, mean 1), 0 to "
     "100 [default: 0]",
     false, &Read<&PlanSettings::vessel_treatment_cv>},
    {"soaks_per_vessel", "--soaks-per-vessel", "M",
     "control soaks that one vessel fishes, 1 to 1000000 [default: 1]", false,
     &Read<&PlanSettings::soaks_per_vessel>},
    {"design", "--design", "DESIGN",
     "within: every vessel fishes both arms; between: whole vessels per arm [default: within]",
     false, &ReadDesign},
    {"combination", "--combination", "N",
     "combinations for the density and power charts, e.g. 1,4 [default: all of at most 4; else "
     "those of smallest, median and largest catch]",
     true, &Read<&PlanSettings::combination>},
    {"simulations", "--simulations", "N",
     "simulated trials per simulated power, 0 to 10000000; 0 leaves the simulated sizes out "
     "[default: 10000]",
     false, &Read<&PlanSettings::simulations>},
    {"seed", "--seed", "S", "seed of the simulated trials [default: 1]", false,
     &Read<&PlanSettings::seed>},
}};

const PlanOption* FindPlanOption(std::string_view key) {
  for (const PlanOption& option : kPlanOptions)
    if (option.key == key) return &option;
  return nullptr;
}

PlanSettings PlanSettingsOf(const std::map<std::string, std::vector<std::string>>& texts_by_key) {
  PlanSettings settings;
  for (const auto& [key, texts] : texts_by_key) {
    const PlanOption* found = FindPlanOption(key);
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
  if (settings.reduction_from_study && !texts_by_key.contains("reduction")) {
    settings.reduction.clear();
  }
  return settings;
}

}  // namespace zelmora::plan
