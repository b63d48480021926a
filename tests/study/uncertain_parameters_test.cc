/*
 * Tests how uncertain study parameters are built, checked and drawn. UncertainParameterOf builds a
 * parameter from a key, a distribution name and its numbers. UncertainTableOf gathers parameters
 * into a table in the study's order. UncertainDraws turns a table into rows of value texts, one
 * text per parameter. The cases pin the quantile of each distribution cut to its parameter's
 * range, the stratification and independence of the Latin hypercube coordinates, the text form and
 * range of the drawn values, the input errors with their exact messages, and the names of the
 * results columns.
 */
#include "study/uncertain_parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "common/expect_input_error.h"
#include "study/study_definition.h"
#include "support/number_text.h"

namespace zelmora {
namespace {

// Takes the numbers by value and moves them on, so each case can pass a braced map literal.
UncertainParameter Of(std::string_view key, std::string_view name,
                      std::map<std::string, double> numbers) {
  return UncertainParameterOf(key, name, std::move(numbers));
}

// The figures of tests/study/uncertain_quantiles.py (scipy, checked at 60 digits by mpmath).
TEST(TruncatedQuantile, MatchesAnIndependentComputationOfTheCutDistribution) {
  const UncertainParameter uniform =
      Of("response_level50", "uniform", {{"low", 85}, {"high", 120}});
  const UncertainParameter cut_uniform =
      Of("response_level50", "uniform", {{"low", -100}, {"high", 100}});
  const UncertainParameter speed = Of("speed", "normal", {{"mean", 1.2}, {"sd", 0.2}});
  const UncertainParameter failure = Of("pinger_failure", "normal", {{"mean", 2}, {"sd", 0.25}});
  const UncertainParameter site = Of("site_sd", "lognormal", {{"median", 6}, {"sdlog", 0.5}});
  const UncertainParameter site95 = Of("site_sd", "lognormal", {{"low95", 20}, {"high95", 80}});
  const UncertainParameter source =
      Of("source_level", "triangular", {{"low", 125}, {"mode", 132}, {"high", 140}});
  // Each case holds a reference to one of the parameters above, a probability u and the expected
  // quantile. Traced checks: uniform 85 … 120 at u 0.3 gives 85 + 0.3 × 35 = 95.5. The triangular
  // 125, 132, 140 has (132 − 125) / (140 − 125) = 7/15 of its mass below the mode, so u = 7/15
  // gives exactly 132.
  const struct {
    const UncertainParameter& parameter;
    double u, value;
  } cases[] = {
      {uniform, 1e-9, 85.000000035},
      {uniform, 0.3, 95.5},
      {uniform, 0.999, 119.965},
      // cut at the range's 0: uniform on 0 … 100
      {cut_uniform, 0.25, 25.0},
      {cut_uniform, 0.9, 90.0},
      {speed, 0.001, 0.5819536183230204},
      {speed, 0.5, 1.2000000003360667},
      {speed, 0.975, 1.591992797022709},
      // mostly beyond the range's 1: taken from the upper tail
      {failure, 0.01, 0.7548156798520096},
      {failure, 0.5, 0.9597239303516509},
      {failure, 0.99, 0.9994055504658801},
      {site, 0.02, 2.1487423362310323},
      {site, 0.5, 5.999958077627764},
      {site, 0.98, 16.752057943010396},
      {site95, 0.025, 19.114637115931824},
      {site95, 0.5, 35.503420629219875},
      {site95, 0.975, 49.03112906166189},
      {source, 0.1, 128.24037034920394},
      {source, 7.0 / 15, 132.0},
      {source, 0.9, 136.53589838486224},
  };
  // The tolerance is relative to the expected value. The message names the key, the distribution
  // and u, so a failing case can be told apart from the others.
  for (const auto& c : cases) {
    EXPECT_NEAR(TruncatedQuantile(c.parameter, c.u), c.value, 1e-12 * c.value)
        << c.parameter.key << " " << DistributionName(c.parameter.distribution) << " u " << c.u;
  }
}

// Each coordinate's N strata [k/N, (k+1)/N) hold exactly one point each.
void ExpectOnePointInEachStratum(const std::vector<std::vector<double>>& points, size_t j) {
  // There are as many strata per coordinate as there are points.
  const size_t n = points.size();
  std::vector<int> held(n);
  for (const std::vector<double>& point : points) {
    const double u = point[j];
    // The floor of u × n is the stratum's index. For example, n = 7 and u = 0.5 give floor(3.5) =
    // 3, the stratum [3/7, 4/7).
    const auto stratum = static_cast<size_t>(std::floor(u * static_cast<double>(n)));
    // A coordinate of 1 or more would give index n or above and index past the counts, so the test
    // stops there.
    ASSERT_LT(stratum, n);
    EXPECT_GE(u, static_cast<double>(stratum) / static_cast<double>(n));
    // Coordinates must lie strictly above 0 as well as below 1.
    EXPECT_GT(u, 0.0);
    ++held[stratum];
  }
  // n points in n strata fill every stratum once only if n counts equal exactly 1.
  EXPECT_EQ(std::count(held.begin(), held.end(), 1), static_cast<std::ptrdiff_t>(n));
}

// Runs from a single draw, where the one stratum is the whole of 0 … 1, up to 1000, always with
// seed 9 and the same three parameter numbers.
TEST(LatinHypercube, PutsOneDrawInEachStratumOfEachParameter) {
  for (const int64_t n : {1, 2, 7, 1000}) {
    const std::vector<std::vector<double>> points = LatinHypercube(9, n, {0, 15, 19});
    ASSERT_EQ(points.size(), static_cast<size_t>(n));
    for (size_t j = 0; j < 3; ++j) ExpectOnePointInEachStratum(points, j);
  }
}

TEST(LatinHypercube, PairsTheStrataByIndependentPermutationsOfTheSeed) {
  const std::vector<std::vector<double>> points = LatinHypercube(9, 1000, {0, 15});
  // Under independent permutations a draw shares its stratum in both with chance 1/N: about
  // one in 1000 draws (more than 8: chance below 1e-5).
  int same = 0;
  // Counts the draws whose two coordinates fall in the same thousandth.
  for (const std::vector<double>& point : points)
    same += std::floor(point[0] * 1000) == std::floor(point[1] * 1000);
  EXPECT_LE(same, 8);
  // A parameter's coordinates are its own: the same whichever others are drawn beside it.
  const std::vector<std::vector<double>> alone = LatinHypercube(9, 1000, {15});
  // Column 1 of the paired run must equal column 0 of the run with parameter 15 alone. So a
  // parameter's coordinates depend on the seed and on that parameter, not on which others are
  // listed.
  for (size_t i = 0; i < points.size(); ++i) ASSERT_EQ(points[i][1], alone[i][0]);
  // and the seed's: another seed, other points.
  EXPECT_NE(LatinHypercube(10, 1000, {15}), alone);
  EXPECT_EQ(LatinHypercube(9, 1000, {15}), alone);
}

TEST(UncertainDraws, GiveValuesWithinRangeAsTheTextsTheStudyRunsAndWrites) {
  const UncertainTable table =
      UncertainTableOf(1000, {Of("response_level50", "uniform", {{"low", 85}, {"high", 120}}),
                              Of("speed", "lognormal", {{"median", 0.02}, {"sdlog", 2}})});
  // The parameters are given as level then speed, yet the table holds speed first. So texts[0]
  // below is the speed and texts[1] the level.
  ASSERT_EQ(table.parameters.front().key, "speed");  // in the study's order
  const std::vector<std::vector<std::string>> draws = UncertainDraws(table, 3);
  ASSERT_EQ(draws.size(), 1000u);
  double sum = 0;
  for (const std::vector<std::string>& texts : draws) {
    // The text is parsed and narrowed to float. Its shortest form must equal the written text, so
    // a written speed carries only float precision.
    const auto speed = static_cast<float>(*ParseNumber<double>(texts[0]));
    EXPECT_EQ(ShortestText(speed), texts[0]);  // a single, as the speed is stored
    // Lognormal with median 0.02 and sdlog 2 puts much of its mass below 0.01. No draw may come
    // from that part.
    EXPECT_GE(speed, 0.01f) << texts[0];       // the lower part of the distribution cut away
    // The level keeps double precision: its shortest double text must round-trip.
    const double level = *ParseNumber<double>(texts[1]);
    EXPECT_EQ(ShortestText(level), texts[1]);
    EXPECT_TRUE(level > 85 && level < 120) << texts[1];
    sum += level;
  }
  // One draw in each thousandth of 85 … 120: the mean's error is at most 0.035 / 2 and its
  // standard deviation 0.035 / √12 / √1000 = 0.0003; simple random draws would have 0.32.
  EXPECT_NEAR(sum / 1000, 102.5, 0.002);
  // The same table and the same second argument must give identical texts.
  EXPECT_EQ(UncertainDraws(table, 3), draws);
}

TEST(UncertainParameterOf, RefusesWhatCannotBeDrawnNamingTheKey) {
  using N = std::map<std::string, double>;
  // Each case names the key, the distribution and its numbers, and the exact message the input
  // error must carry. Every message starts with the key.
  const struct {
    const char* key;
    const char* distribution;
    N numbers;
    const char* message;
  } cases[] = {
      {"speed",
       "gamma",
       {{"low", 1}},
       "speed: 'gamma' is not a distribution: uniform, normal, "
       "lognormal or triangular"},
      {"sped", "uniform", {{"low", 1}, {"high", 2}}, "sped: not a parameter of a study"},
      {"turn_interval",
       "uniform",
       {{"low", 20}, {"high", 80}},
       "turn_interval: only a real-valued parameter takes a distribution (speed, pinger_failure, "
       "source_level, frequency, spreading, site_sd, response_level50, response_width, "
       "responding_share, flee_speed_factor, dive_factor); give it a list of values instead"},
      {"pinger_spacing",
       "uniform",
       {{"low", 20}, {"high", 80}},
       "pinger_spacing: only a real-valued parameter takes a distribution (speed, pinger_failure, "
       "source_level, frequency, spreading, site_sd, response_level50, response_width, "
       "responding_share, flee_speed_factor, dive_factor); give it a list of values instead"},
      {"speed", "uniform", {{"low", 2}, {"high", 1}}, "speed: uniform: low below high"},
      {"speed", "uniform", {{"low", 1}}, "speed: a uniform distribution takes high, low"},
      {"speed", "normal", {{"mean", 1}, {"sd", 0}}, "speed: normal: sd above 0"},
      {"speed",
       "normal",
       {{"mean", 1}, {"sd", 1}, {"low", 0}},
       "speed: a normal distribution takes mean, sd"},
      {"speed",
       "lognormal",
       {{"median", 1}},
       "speed: a lognormal distribution takes median, sdlog; or high95, low95"},
      {"speed", "lognormal", {{"low95", 0}, {"high95", 1}}, "speed: lognormal: low95 above 0"},
      {"speed", "lognormal", {{"median", 1}, {"sdlog", -1}}, "speed: lognormal: sdlog above 0"},
      {"source_level",
       "triangular",
       {{"low", 125}, {"mode", 150}, {"high", 140}},
       "source_level: triangular: mode within low … high"},
      {"speed",
       "uniform",
       {{"low", 0}, {"high", INFINITY}},
       "speed: uniform high: a finite number, not inf"},
      // the support must meet the range
      {"response_level50",
       "uniform",
       {{"low", 301}, {"high", 400}},
       "response_level50: the distribution puts nothing within the parameter's range (0 to "
       "300)"},
      {"response_width",
       "triangular",
       {{"low", -10}, {"mode", -5}, {"high", 0}},
       "response_width: the distribution puts nothing within the parameter's range (above 0, "
       "at most 100)"},
      {"pinger_failure",
       "normal",
       {{"mean", -2}, {"sd", 0.4}},
       "pinger_failure: the distribution puts only 2.87e-07 of its mass within "
       "the parameter's range (0 to 1)"},
  };
  // The result is discarded. Only the raised input error and its text are checked.
  for (const auto& c : cases)
    EXPECT_INPUT_ERROR((void)Of(c.key, c.distribution, c.numbers), c.message);
}

TEST(UncertainTableOf, RefusesDrawsOutOfBoundsAndAKeyTwice) {
  const UncertainParameter level = Of("response_level50", "uniform", {{"low", 85}, {"high", 120}});
  // The draw count must lie in 1 … 100000 inclusive. Both neighbours of that range are refused
  // with the count in the message, and the upper end itself is accepted below.
  EXPECT_INPUT_ERROR((void)UncertainTableOf(0, {level}), "draws: 1 to 100000, not 0");
  EXPECT_INPUT_ERROR((void)UncertainTableOf(100001, {level}), "draws: 1 to 100000, not 100001");
  EXPECT_INPUT_ERROR((void)UncertainTableOf(5, {}), "draws without a parameter to draw");
  // The same parameter listed twice is refused with the same message as a list out of the study's
  // order.
  EXPECT_INPUT_ERROR((void)UncertainTableOf(5, {level, level}),
                     "response_level50: given twice, or out of the study's order");
  EXPECT_EQ(UncertainTableOf(100000, {level}).draws, 100000);
}

TEST(UncertainColumns, NamesTheResultsColumnsOfTheDrawnParameters) {
  // A default StudyDefinition has no drawn parameters, and so no extra columns.
  StudyDefinition d;
  EXPECT_TRUE(UncertainColumns(d).empty());
  d.uncertain = UncertainTableOf(
      4, {Of("response_level50", "uniform", {{"low", 85}, {"high", 120}}),
          Of("speed", "normal", {{"mean", 1.2}, {"sd", 0.2}}),
          Of("source_level", "triangular", {{"low", 125}, {"mode", 132}, {"high", 140}})});
  // The columns follow the study's order (speed, source level, response level), not the order
  // given. Each name carries its unit.
  EXPECT_EQ(UncertainColumns(d), (std::vector<std::string_view>{"speed_m_per_s", "source_level_db",
                                                                "response_level50_db"}));
}

}  // namespace
}  // namespace zelmora
