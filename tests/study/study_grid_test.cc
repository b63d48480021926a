#include "study/study_grid.h"

#include <gtest/gtest.h>

#include "common/expect_input_error.h"
#include "support/real.h"

namespace zelmora {
namespace {

StudyDefinition With(
    std::initializer_list<std::pair<StudyParameter, std::vector<std::string>>> values) {
  StudyDefinition d;
  for (const auto& [parameter, texts] : values) d.ValuesOf(parameter) = texts;
  return d;
}

TEST(StudyGrid, TakesEachValueThroughItsFieldRuleAndDerivesItsSoak) {
  StudyDefinition d = With({{StudyParameter::kNetLength, {"50", "30000"}},
                            {StudyParameter::kRisk, {"101"}},
                            {StudyParameter::kSpeed, {"0"}},
                            {StudyParameter::kBiasDirection, {"360"}}});
  const StudyGrid grid(d);
  ASSERT_EQ(grid.Size(), 2);
  const Combination first = grid.At(1);
  EXPECT_EQ(first.params.Length, 100);
  EXPECT_EQ(grid.At(2).params.Length, 25000);
  EXPECT_EQ(first.params.Risk, 100);
  EXPECT_EQ(first.params.Speed, 0.01f);
  EXPECT_EQ(first.params.Compass, 0);
  // A 16-hour soak at one leg a minute, derived as the sweep's soak step derives it.
  EXPECT_EQ(first.params.SoakMins, 960);
  EXPECT_EQ(first.step.SwimCount, 960);
  EXPECT_EQ(first.step.StepLen, ToSingle(60 * Real{first.params.Speed}));
  EXPECT_EQ(first.params.Travel, ToSingle(960 * Real{first.step.StepLen}));
  EXPECT_EQ(first.step.ArenaWidth, ToSingle(2 * Real{first.params.Travel} + 100));
}

// Each value a rule changed is told once, with what it runs as; a value only stored as a single
// or written another way ("02500") is not a change.
TEST(StudyGrid, ListsEachValueItsFieldRuleChangedOnce) {
  const StudyGrid grid(With({{StudyParameter::kNetLength, {"1", "2500", "1", "02500"}},
                             {StudyParameter::kSoakHours, {"0", "16.7", "1.01"}},
                             {StudyParameter::kSpeed, {"0", "1.1"}},
                             {StudyParameter::kTurnPercent, {"150"}},
                             {StudyParameter::kBiasDirection, {"400"}},
                             {StudyParameter::kTurnInterval, {"1"}}}));
  EXPECT_EQ(grid.Changes(),
            (std::vector<ValueChange>{{"speed", "0", "0.01"},
                                      {"turn_interval", "1", "2"},
                                      {"bias_direction", "400", "0"},
                                      {"turn_percent", "150", "100"},
                                      {"net_length", "1", "100"},
                                      {"soak_hours", "0", "1"},
                                      {"soak_hours", "1.01", "1.0166666666666666"}}));
  EXPECT_TRUE(StudyGrid(StudyDefinition()).Changes().empty());
}

// results.csv holds risk, safe and turn percentage as counts of 0 or more: what it cannot
// hold is refused before anything runs.
TEST(StudyGrid, RefusesNegativeValuesThatResultsCannotHold) {
  EXPECT_INPUT_ERROR(StudyGrid(With({{StudyParameter::kRisk, {"4", "-1"}}})),
                     "risk '-1': 0 or more in a study");
  EXPECT_INPUT_ERROR(StudyGrid(With({{StudyParameter::kSafe, {"-2"}}})),
                     "safe '-2': 0 or more in a study");
  EXPECT_INPUT_ERROR(StudyGrid(With({{StudyParameter::kTurnPercent, {"-5"}}})),
                     "turn_percent '-5': 0 or more in a study");
  EXPECT_EQ(StudyGrid(With({{StudyParameter::kBiasDirection, {"-90"}}})).At(1).params.Compass, -90);
}

TEST(StudyGrid, VariesTheSoakFastestAndTheAlgorithmSlowest) {
  StudyDefinition d = With({{StudyParameter::kSoakHours, {"1", "2"}},
                            {StudyParameter::kTurnPercent, {"0", "10", "20"}}});
  d.algorithms = {TurnRandom, TurnDirectionalBias};
  const StudyGrid grid(d);
  ASSERT_EQ(grid.Size(), 12);
  EXPECT_EQ(grid.At(1).params.SoakMins, 60);
  EXPECT_EQ(grid.At(2).params.SoakMins, 120);
  EXPECT_EQ(grid.At(3).params.TurnRange, 10);
  EXPECT_EQ(grid.At(6).algorithm, TurnRandom);
  EXPECT_EQ(grid.At(7).algorithm, TurnDirectionalBias);
  EXPECT_EQ(grid.At(12).params.TurnRange, 20);
  EXPECT_EQ(grid.At(12).params.SoakMins, 120);
}

TEST(StudyGrid, KeysACombinationByItsValuesAloneNotByItsPlaceInTheGrid) {
  const StudyGrid small(With({{StudyParameter::kNetLength, {"2500"}}}));
  const StudyGrid larger(With({{StudyParameter::kNetLength, {"1000", "2500"}}}));
  EXPECT_EQ(small.At(1).key, larger.At(2).key);
  EXPECT_NE(larger.At(1).key, larger.At(2).key);
  // Texts that the field rule makes the same value are the same combination.
  const StudyGrid clamped(With({{StudyParameter::kNetLength, {"25000", "99999"}}}));
  EXPECT_EQ(clamped.At(1).key, clamped.At(2).key);
}

TEST(StudyGrid, RefusesGridsThatCannotRun) {
  StudyDefinition too_many;
  too_many.ValuesOf(StudyParameter::kNetLength).assign(1001, "2500");
  too_many.ValuesOf(StudyParameter::kSoakHours).assign(1000, "16");
  EXPECT_INPUT_ERROR(StudyGrid{too_many},
                     "the grid holds 1001000 combinations; a study holds at most 1000000");

  StudyDefinition empty;
  empty.ValuesOf(StudyParameter::kRisk).clear();
  EXPECT_INPUT_ERROR(StudyGrid{empty}, "risk: an empty list");

  EXPECT_INPUT_ERROR(
      StudyGrid(With({{StudyParameter::kRisk, {"0"}}, {StudyParameter::kSafe, {"0"}}})),
      "combination 1 (ahead, speed 1 m/s, turn interval 60 s, risk 0, safe 0, net 2500 m, soak "
      "960 min): a dive cycle of no intervals (risk + safe = 0)");
  EXPECT_INPUT_ERROR(
      StudyGrid(
          With({{StudyParameter::kSoakHours, {"0.01"}}, {StudyParameter::kTurnInterval, {"120"}}})),
      "combination 1 (ahead, speed 1 m/s, turn interval 120 s, risk 4, safe 1, net 2500 m, "
      "soak 1 min): the soak is shorter than one turn interval");
  EXPECT_INPUT_ERROR(StudyGrid(With({{StudyParameter::kSoakHours, {"9e99"}}})),
                     "soak_hours '9e99': Floating point overflow");
  EXPECT_INPUT_ERROR(StudyGrid(With({{StudyParameter::kSoakHours, {"1e6"}}})),
                     "soak_hours '1e6': a soak time counts at most 35791394 minutes");
  EXPECT_INPUT_ERROR(
      StudyGrid(With({{StudyParameter::kSpeed, {"9e3"}}, {StudyParameter::kSoakHours, {"9e3"}}})),
      "combination 1 (ahead, speed 9000 m/s, turn interval 60 s, risk 4, safe 1, net 2500 m, "
      "soak 540000 min): an arena too wide to place an animal in (583200014336 m)");
}

}  // namespace
}  // namespace zelmora
