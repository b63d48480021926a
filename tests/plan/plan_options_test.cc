#include "plan/plan_options.h"

#include <gtest/gtest.h>

#include <set>

#include "common/expect_input_error.h"

namespace zelmora::plan {
namespace {

using Texts = std::map<std::string, std::vector<std::string>>;

TEST(PlanSettingsOf, ReadsEveryKindOfField) {
  const PlanSettings s = PlanSettingsOf(Texts{{"density", {"0.5", "2"}},
                                              {"alpha", {"0.01"}},
                                              {"dispersion", {"1.5"}},
                                              {"observed_combination", {"3"}},
                                              {"combination", {"1", "4"}},
                                              {"test", {"wald"}},
                                              {"design", {"between"}},
                                              {"simulations", {"0"}},
                                              {"seed", {"18446744073709551615"}},
                                              {"reduction_range", {"0.3", "0.7"}},
                                              {"density_survey", {"26", "50"}},
                                              {"assurance", {"0.9"}}});
  EXPECT_EQ(s.density, (std::vector<double>{0.5, 2}));
  EXPECT_EQ(s.reduction, (std::vector<double>{0.5, 0.75}));  // the default
  EXPECT_EQ(s.alpha, std::vector<double>{0.01});
  EXPECT_EQ(s.power, std::vector<double>{0.8});
  EXPECT_EQ(s.dispersion, std::vector<double>{1.5});
  EXPECT_EQ(s.test, RateTest::kWald);
  EXPECT_EQ(s.design, VesselDesign::kBetween);
  EXPECT_EQ(s.catch_probability, std::nullopt);
  EXPECT_EQ(s.observed_combination, 3);
  EXPECT_EQ(s.combination, (std::vector<int64_t>{1, 4}));
  EXPECT_EQ(s.simulations, 0);
  EXPECT_EQ(s.seed, 18446744073709551615u);
  EXPECT_EQ(s.reduction_range->low, 0.3);
  EXPECT_EQ(s.reduction_range->high, 0.7);
  EXPECT_EQ(s.density_survey->animals, 26);
  EXPECT_EQ(s.density_survey->area_km2, 50);
  EXPECT_EQ(s.assurance, 0.9);
  EXPECT_EQ(PlanSettingsOf(Texts{{"test", {"nb-conditional"}}}).test,
            RateTest::kNegativeBinomialConditional);
  EXPECT_FALSE(PlanSettingsOf(Texts{}).test.has_value());  // the catches' default
  // The study's reduction leaves no typed one, unless one is typed (which validation refuses).
  const PlanSettings study = PlanSettingsOf(Texts{{"reduction_source", {"study"}}});
  EXPECT_TRUE(study.reduction_from_study);
  EXPECT_TRUE(study.reduction.empty());
  EXPECT_EQ(
      PlanSettingsOf(Texts{{"reduction_source", {"study"}}, {"reduction", {"0.4"}}}).reduction,
      std::vector<double>{0.4});
  EXPECT_FALSE(PlanSettingsOf(Texts{{"reduction_source", {"typed"}}}).reduction_from_study);
}

TEST(PlanSettingsOf, RefusesUnknownKeysListsForOneValueAndTextsThatAreNoNumber) {
  EXPECT_INPUT_ERROR((void)PlanSettingsOf(Texts{{"densty", {"1"}}}),
                     "densty: not a key of a plan; did you mean 'density'?");
  EXPECT_INPUT_ERROR((void)PlanSettingsOf(Texts{{"seed", {"1", "2"}}}),
                     "seed: one value, not a list");
  EXPECT_INPUT_ERROR((void)PlanSettingsOf(Texts{{"test", {"exact"}}}),
                     "--test: \"exact\" is not one of conditional, score, wald, nb-conditional, "
                     "quasi-poisson, sign-flip");
  EXPECT_INPUT_ERROR((void)PlanSettingsOf(Texts{{"reduction_source", {"pingers"}}}),
                     "--reduction-source: \"pingers\" is not one of typed, study");
  EXPECT_INPUT_ERROR((void)PlanSettingsOf(Texts{{"reduction_range", {"0.3", "0.5", "0.7"}}}),
                     "--reduction-range: two values, its low and high end (got 3)");
  EXPECT_INPUT_ERROR((void)PlanSettingsOf(Texts{{"density_survey", {"2.5", "50"}}}),
                     "--density-survey: \"2.5\" is not a whole number");
  EXPECT_INPUT_ERROR((void)PlanSettingsOf(Texts{{"density", {"1", "x"}}}),
                     "--density: \"x\" is not a number");
  EXPECT_INPUT_ERROR((void)PlanSettingsOf(Texts{{"simulations", {"1e4"}}}),
                     "--simulations: \"1e4\" is not a whole number");
  EXPECT_INPUT_ERROR((void)PlanSettingsOf(Texts{{"seed", {"-1"}}}),
                     "--seed: \"-1\" is not a whole number");
}

TEST(PlanOptions, NameEachOptionOnceAsItsKeyWithDashes) {
  std::set<std::string_view> keys;
  for (const PlanOption& option : kPlanOptions) {
    EXPECT_TRUE(keys.insert(option.key).second) << option.key;
    std::string dashed = "--" + std::string(option.key);
    for (char& c : dashed)
      if (c == '_') c = '-';
    EXPECT_EQ(option.option, dashed);
    EXPECT_EQ(FindPlanOption(option.key), &option);
  }
  EXPECT_EQ(FindPlanOption("densty"), nullptr);
}

}  // namespace
}  // namespace zelmora::plan
