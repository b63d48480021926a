#include "study/study_grid.h"

#include <gtest/gtest.h>

#include <set>
#include "common/expect_input_error.h"

#include "support/number_text.h"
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

// The pingers vary fastest, after the soak; combinations that differ only in them swim the
// same animals (the same key).
TEST(StudyGrid, PutsPingersOnTheNetsOfTheirCombinations) {
  StudyDefinition d = With({{StudyParameter::kNetLength, {"700", "1000"}}});
  d.ValuesOf(DeterrentParameter::kPingerSpacing) = {"300"};
  d.ValuesOf(DeterrentParameter::kSourceLevel) = {"132", "145"};
  const StudyGrid grid(d);
  ASSERT_EQ(grid.Size(), 4);
  const Combination first = grid.At(1), second = grid.At(2), third = grid.At(3);
  ASSERT_TRUE(first.deterrent && second.deterrent && third.deterrent);
  EXPECT_EQ(first.deterrent->positions_m, (std::vector<double>{0, 300, 600, 700}));
  EXPECT_EQ(first.deterrent->spacing_m, 300);
  EXPECT_EQ(first.deterrent->source_level_db, 132);
  EXPECT_EQ(second.deterrent->source_level_db, 145);
  EXPECT_EQ(first.key, second.key);
  EXPECT_EQ(third.deterrent->positions_m, (std::vector<double>{0, 300, 600, 900, 1000}));
  EXPECT_EQ(first.deterrent->response_width_db, 5);  // the defaults
  EXPECT_EQ(first.deterrent->dive_factor, 1);
  EXPECT_FALSE(StudyGrid(StudyDefinition()).At(1).deterrent);
  // The key of a combination is what it was before pingers existed.
  EXPECT_EQ(first.key, StudyGrid(With({{StudyParameter::kNetLength, {"700"}}})).At(1).key);

  d.ValuesOf(DeterrentParameter::kPingerSpacing).clear();
  d.ValuesOf(DeterrentParameter::kPingerPositions) = {"600,0,700"};
  EXPECT_EQ(StudyGrid(d).At(1).deterrent->positions_m, (std::vector<double>{0, 600, 700}));
}

TEST(StudyGrid, RefusesPingersThatCannotBe) {
  const auto with = [](std::vector<std::pair<DeterrentParameter, std::string>> values) {
    StudyDefinition d = With({{StudyParameter::kNetLength, {"700"}}});
    for (const auto& [parameter, text] : values) d.ValuesOf(parameter) = {text};
    return d;
  };
  using D = DeterrentParameter;
  EXPECT_INPUT_ERROR(StudyGrid(with({{D::kSourceLevel, "145"}})),
                     "source_level: pingers need a layout: give pinger_spacing or "
                     "pinger_positions");
  EXPECT_INPUT_ERROR(StudyGrid(with({{D::kPingerSpacing, "100"}, {D::kPingerPositions, "0"}})),
                     "pinger_spacing and pinger_positions: one layout or the other, not both");
  const std::string combination =
      " (combination 1 (ahead, speed 1 m/s, turn interval 60 s, risk 4, safe 1, net 700 m, soak "
      "960 min))";
  EXPECT_INPUT_ERROR(StudyGrid(with({{D::kPingerPositions, "0,800"}})),
                     "pinger_positions '0,800': a pinger beyond the net's 700 m" + combination);
  EXPECT_INPUT_ERROR(
      StudyGrid(with({{D::kPingerSpacing, "0.5"}})),
      "pinger_spacing '0.5': more than 1000 pingers on a net of 700 m" + combination);
  // What a study.json edited by hand may hold.
  EXPECT_INPUT_ERROR(StudyGrid(with({{D::kPingerSpacing, "100"}, {D::kPingerFailure, "-1"}})),
                     "pinger_failure: '-1' lies outside its range: 0 to 1");
}

// A study with pingers on 700 m nets (spacing 300 and 350) whose response level and speed are
// drawn: 2 grid points × 5 draws.
StudyDefinition Uncertain() {
  StudyDefinition d = With({{StudyParameter::kNetLength, {"700"}}});
  d.ValuesOf(DeterrentParameter::kPingerSpacing) = {"300", "350"};
  d.uncertain = UncertainTableOf(
      5, {UncertainParameterOf("response_level50", "uniform", {{"low", 85}, {"high", 120}}),
          UncertainParameterOf("speed", "normal", {{"mean", 1.2}, {"sd", 0.2}})});
  return d;
}

// Each grid point runs every draw, the same draws for every grid point, the draw varying
// fastest; each draw on a stream of its own, which grid points that differ only in their pingers
// share, as any row.
TEST(StudyGrid, RunsEveryGridPointWithTheSameDrawsTheDrawVaryingFastest) {
  const StudyDefinition d = Uncertain();
  const StudyGrid grid(d);
  ASSERT_EQ(grid.Size(), 10);
  const std::vector<std::vector<std::string>> draws = UncertainDraws(d.uncertain, d.seed);
  std::set<uint64_t> keys;
  for (int64_t index = 1; index <= 10; ++index) {
    const Combination c = grid.At(index);
    const size_t draw = static_cast<size_t>(index - 1) % 5;
    EXPECT_EQ(c.draw, static_cast<int64_t>(draw) + 1);
    EXPECT_EQ(c.deterrent->spacing_m, index <= 5 ? 300 : 350);
    // What the trial runs with is the text results.csv writes, exactly.
    EXPECT_EQ(ShortestText(c.params.Speed), draws[draw][0]);
    EXPECT_EQ(ShortestText(c.deterrent->response_level50_db), draws[draw][1]);
    EXPECT_EQ(c.key, grid.At(index <= 5 ? index + 5 : index - 5).key);
    keys.insert(c.key);
  }
  EXPECT_EQ(keys.size(), 5u);
  // With the speed fixed, the drawn response level alone gives each draw its own animals.
  StudyDefinition level_only = d;
  level_only.uncertain.parameters.pop_back();
  keys.clear();
  for (int64_t index = 1; index <= 5; ++index) keys.insert(StudyGrid(level_only).At(index).key);
  EXPECT_EQ(keys.size(), 5u);
}

TEST(StudyGrid, RefusesDrawsThatCannotRun) {
  StudyDefinition d = Uncertain();
  d.ValuesOf(DeterrentParameter::kResponseLevel50) = {"90"};
  EXPECT_INPUT_ERROR(StudyGrid{d},
                     "response_level50: given values and a distribution in [uncertain]; a "
                     "parameter takes one or the other");
  d = Uncertain();
  d.ValuesOf(StudyParameter::kSpeed) = {"1", "2"};
  EXPECT_INPUT_ERROR(StudyGrid{d},
                     "speed: given values and a distribution in [uncertain]; a parameter takes "
                     "one or the other");
  d = Uncertain();
  d.ValuesOf(DeterrentParameter::kPingerSpacing).clear();
  EXPECT_INPUT_ERROR(StudyGrid{d},
                     "response_level50: pingers need a layout: give pinger_spacing or "
                     "pinger_positions");
  // The bound on combinations counts grid points × draws.
  d = Uncertain();
  d.ValuesOf(StudyParameter::kSoakHours).assign(1000, "16");
  d.uncertain.draws = 501;
  EXPECT_INPUT_ERROR(StudyGrid{d},
                     "the grid holds 1002000 combinations; a study holds at most 1000000 (its "
                     "grid points × its 501 draws)");
  // What a study.json edited by hand may hold.
  d = Uncertain();
  d.uncertain.draws = 0;
  EXPECT_INPUT_ERROR(StudyGrid{d}, "draws: 1 to 100000, not 0");
}

}  // namespace
}  // namespace zelmora
