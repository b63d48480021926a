#include "study/study_file.h"

#include <gtest/gtest.h>

#include "common/expect_input_error.h"
#include "study/study_record.h"
#include "support/memory_file_system.h"

namespace zelmora {
namespace {

TEST(ReadStudyFile, ReadsEveryFormOfValue) {
  MemoryFileSystem files;
  files.WriteAtomically("s.toml", R"(# a study, ärger erlaubt hier
seed = 42
algorithm = ["ahead", "directional"]
net_length = [1000, 2500]
soak_hours = { from = 12, to = 24, step = 6 }
turn_percent = "0,10"  # Prozent
speed = 1.5
risk = "2:4:1"
half_width = 0.05
max_trials = 500000
block = 2000
)");
  const StudyDefinition d = ReadStudyFile(files, "s.toml");
  EXPECT_EQ(d.seed, 42u);
  EXPECT_EQ(d.algorithms, (std::vector<int32_t>{TurnAheadBias, TurnDirectionalBias}));
  using V = std::vector<std::string>;
  EXPECT_EQ(d.ValuesOf(StudyParameter::kNetLength), (V{"1000", "2500"}));
  EXPECT_EQ(d.ValuesOf(StudyParameter::kSoakHours), (V{"12", "18", "24"}));
  EXPECT_EQ(d.ValuesOf(StudyParameter::kTurnPercent), (V{"0", "10"}));
  EXPECT_EQ(d.ValuesOf(StudyParameter::kSpeed), (V{"1.5"}));
  EXPECT_EQ(d.ValuesOf(StudyParameter::kRisk), (V{"2", "3", "4"}));
  EXPECT_EQ(d.ValuesOf(StudyParameter::kSafe), (V{"1"}));  // the settings field's default
  EXPECT_EQ(d.budget.half_width_points, 0.05);
  EXPECT_EQ(d.budget.max_trials, 500000);
  EXPECT_EQ(d.budget.block, 2000);
  EXPECT_TRUE(d.budget.HasPrecisionTarget());
}

TEST(ReadStudyFile, ReadsThePingersKeys) {
  MemoryFileSystem files;
  files.WriteAtomically("s.toml", R"(pinger_spacing = [100, 200]
pinger_failure = 0.1
source_level = "132,145"
response_width = { from = 2, to = 6, step = 2 }
)");
  using V = std::vector<std::string>;
  const StudyDefinition d = ReadStudyFile(files, "s.toml");
  EXPECT_TRUE(d.HasPingers());
  EXPECT_EQ(d.ValuesOf(DeterrentParameter::kPingerSpacing), (V{"100", "200"}));
  EXPECT_EQ(d.ValuesOf(DeterrentParameter::kPingerFailure), (V{"0.1"}));
  EXPECT_EQ(d.ValuesOf(DeterrentParameter::kSourceLevel), (V{"132", "145"}));
  EXPECT_EQ(d.ValuesOf(DeterrentParameter::kResponseWidth), (V{"2", "4", "6"}));
  EXPECT_TRUE(d.ValuesOf(DeterrentParameter::kDiveFactor).empty());  // the default, when run
  EXPECT_FALSE(StudyDefinition().HasPingers());

  const struct {
    const char* text;
    V layouts;
  } layouts[] = {
      {"pinger_positions = [0, 100, 700]\n", {"0,100,700"}},
      {"pinger_positions = [[0, 100], [0, 650.5]]\n", {"0,100", "0,650.5"}},
      {"pinger_positions = \"0, 100 ; 0,300\"\n", {"0,100", "0,300"}},
  };
  for (const auto& c : layouts) {
    files.WriteAtomically("s.toml", c.text);
    EXPECT_EQ(ReadStudyFile(files, "s.toml").ValuesOf(DeterrentParameter::kPingerPositions),
              c.layouts);
  }
}

TEST(ReadStudyFile, NamesTheFileLineAndKeyOfBadInput) {
  MemoryFileSystem files;
  const std::string name = "s.toml";
  const struct {
    const char* text;
    std::string message;
  } cases[] = {
      {"trials = 10\nnet_lenght = 1000\n",
       name + ":2: key 'net_lenght': not a key of a study file; did you mean 'net_length'?"},
      {"colour = 1\n", name + ":1: key 'colour': not a key of a study file"},
      // Bytes outside ASCII never reach the TOML parser, whose key reading does not expect them.
      {"speed = 1\nsp\xc3\xa9"
       "ed = 1\n",
       name + ":2: a character outside ASCII outside a string; a key is written in ASCII "
              "letters, digits, '_' and '-'"},
      {"speed = \"1\" # \xc3\xa9\nnote = \"\"\"\n\xc3\xa9\"\"\"\nn\xc3\xa9t = 1\n",
       name + ":4: a character outside ASCII outside a string; a key is written in ASCII "
              "letters, digits, '_' and '-'"},
      {"speed = 1e5000\n",
       name + ":1: Error while parsing floating-point: '1e5000' could not be interpreted as a "
              "value"},
      {"speed = \"1e5000\"\n", name + ":1: key 'speed': '1e5000' lies beyond the range of numbers"},
      {"half_width = nan\n", name + ": a precision target is a finite number"},
      {"half_width = inf\n", name + ": a precision target is a finite number"},
      {"trials = 9223372036854775807\n", name + ": trials: at most 1000000000000"},
      {"net_length = []\n", name + ":1: key 'net_length': an empty list"},
      {"\nnet_length = true\n",
       name + ":2: key 'net_length': expected a number, a list, a range table or a string"},
      {"risk = 2.5\n", name + ":1: key 'risk': '2.5' is not a whole number"},
      {"soak_hours = { from = 1, to = 5, step = 0 }\n",
       name + ":1: key 'soak_hours': a range with a step of 0"},
      {"soak_hours = { from = 5, to = 1, step = 1 }\n",
       name + ":1: key 'soak_hours': a range whose step leads away from its end: 5:1:1"},
      {"soak_hours = { from = 5, to = 1 }\n", name + ":1: key 'soak_hours': a range without step"},
      {"algorithm = \"sideways\"\n",
       name + ":1: key 'algorithm': 'sideways' is not an algorithm: random, ahead or directional"},
      {"trials = \"many\"\n", name + ":1: key 'trials': expected a whole number"},
      {"seed = -1\n", name + ":1: key 'seed': a seed is not negative"},
      {"trials = 0\n", name + ": trials: at least 1"},
      {"trials = 100\nhalf_width = 0.1\n",
       name + ": trials (a fixed count) and a precision target (half_width, relative_half_width) "
              "exclude each other"},
      {"net_length = [1000\n", name + ":1: Error while parsing array: encountered end-of-file"},
      {"pinger_spacing = -100\n",
       name + ":1: key 'pinger_spacing': '-100' lies outside its range: above 0, at most 25000"},
      {"pinger_failure = [0, 1.5]\n",
       name + ":1: key 'pinger_failure': '1.5' lies outside its range: 0 to 1"},
      {"response_width = 0\n",
       name + ":1: key 'response_width': '0' lies outside its range: above 0, at most 100"},
      {"source_level = nan\n", name + ":1: key 'source_level': 'nan' is not a number"},
      {"frequency = \"inf\"\n", name + ":1: key 'frequency': 'inf' is not a number"},
      {"pinger_positions = []\n", name + ":1: key 'pinger_positions': an empty list"},
      {"pinger_positions = \"0,,100\"\n",
       name + ":1: key 'pinger_positions': an empty position in the layout '0,,100'"},
      {"pinger_positions = [0, -5]\n",
       name + ":1: key 'pinger_positions': '-5' lies outside its range: 0 to 25000"},
      {"pinger_positions = [[0], 5]\n",
       name + ":1: key 'pinger_positions': a list of layouts is a list of lists"},
  };
  for (const auto& c : cases) {
    files.WriteAtomically("s.toml", c.text);
    EXPECT_INPUT_ERROR(ReadStudyFile(files, "s.toml"), c.message);
  }
  EXPECT_INPUT_ERROR(ReadStudyFile(files, "missing.toml"), "missing.toml: no such file");
}

TEST(ReadStudyFile, ReadsTheUncertainTable) {
  MemoryFileSystem files;
  files.WriteAtomically("s.toml", R"(pinger_spacing = 100
[uncertain]
draws = 40
response_level50 = { distribution = "uniform", low = 85, high = 120 }
speed = { distribution = "normal", mean = 1.2, sd = 0.2 }
source_level = { distribution = "triangular", low = 125, mode = 132, high = 140 }
site_sd = { distribution = "lognormal", low95 = 2, high95 = 8 }
)");
  const StudyDefinition d = ReadStudyFile(files, "s.toml");
  EXPECT_EQ(d.uncertain.draws, 40);
  ASSERT_EQ(d.uncertain.parameters.size(), 4u);
  // in the study's order, whatever the file's
  EXPECT_EQ(d.uncertain.parameters[0],
            (UncertainParameter{"speed", Distribution::kNormal, {{"mean", 1.2}, {"sd", 0.2}}}));
  EXPECT_EQ(d.uncertain.parameters[1].key, "source_level");
  EXPECT_EQ(
      d.uncertain.parameters[2],
      (UncertainParameter{"site_sd", Distribution::kLogNormal, {{"low95", 2}, {"high95", 8}}}));
  EXPECT_EQ(d.uncertain.parameters[3].key, "response_level50");
  EXPECT_TRUE(d.IsUncertain("speed"));
  EXPECT_FALSE(d.IsUncertain("risk"));
  // A parameter the table draws takes no value from the command line.
  StudyDefinition over = d;
  EXPECT_INPUT_ERROR(SetStudyKey(over, "speed", "1"),
                     "the study file's [uncertain] table gives speed a distribution; a "
                     "parameter takes values or a distribution, not both");
}

TEST(ReadStudyFile, NamesTheLineAndKeyOfABadUncertainTable) {
  MemoryFileSystem files;
  const std::string name = "s.toml";
  const std::string uniform = "{ distribution = \"uniform\", low = 85, high = 120 }";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"response_level50 = [80, 90]\n[uncertain]\ndraws = 4\nresponse_level50 = " + uniform + "\n",
       name + ":1: key 'response_level50' gives values, and " + name +
           ":4: [uncertain] key 'response_level50' a distribution: a parameter takes one or the "
           "other"},
      {"[uncertain]\nresponse_level50 = " + uniform + "\n",
       name + ":1: [uncertain]: no draws = N (1 to 100000)"},
      {"[uncertain]\ndraws = 0\n", name + ":2: [uncertain] key 'draws': 1 to 100000, not 0"},
      {"[uncertain]\ndraws = 2.5\n", name + ":2: [uncertain] key 'draws': expected a whole number"},
      {"[uncertain]\ndraws = 3\n", name + ":1: [uncertain]: draws without a parameter to draw"},
      {"[uncertain]\ndraws = 3\nrisk = " + uniform + "\n",
       name + ":3: [uncertain] key 'risk': risk: only a real-valued parameter takes a "
              "distribution (speed, pinger_failure, source_level, frequency, spreading, site_sd, "
              "response_level50, response_width, responding_share, flee_speed_factor, "
              "dive_factor); give it a list of values instead"},
      {"[uncertain]\ndraws = 3\nspeed = 1.5\n",
       name + ":3: [uncertain] key 'speed': expected a table { distribution = \"uniform\", low = "
              "…, high = … } or draws = N"},
      {"[uncertain]\ndraws = 3\nspeed = { low = 1, high = 2 }\n",
       name + ":3: [uncertain] key 'speed': no distribution: uniform, normal, lognormal or "
              "triangular"},
      {"[uncertain]\ndraws = 3\nspeed = { distribution = \"normal\", mean = 1, sd = \"x\" }\n",
       name + ":3: [uncertain] key 'speed': sd: expected a number"},
      {"uncertain = 3\n", name + ":1: key 'uncertain': expected a table [uncertain]"},
  };
  for (const auto& c : cases) {
    files.WriteAtomically("s.toml", c.text);
    EXPECT_INPUT_ERROR(ReadStudyFile(files, "s.toml"), c.message);
  }
}

TEST(SetStudyKey, TakesTheFilesKeysAsText) {
  StudyDefinition d;
  SetStudyKey(d, "net_length", "1000,2500,5000");
  SetStudyKey(d, "algorithm", "random, ahead");
  SetStudyKey(d, "seed", "18446744073709551615");
  EXPECT_EQ(d.ValuesOf(StudyParameter::kNetLength).size(), 3u);
  EXPECT_EQ(d.algorithms, (std::vector<int32_t>{TurnRandom, TurnAheadBias}));
  EXPECT_EQ(d.seed, 18446744073709551615u);
  EXPECT_INPUT_ERROR(SetStudyKey(d, "seed", "-1"),
                     "a seed is a whole number from 0 to 18446744073709551615, not '-1'");
  EXPECT_INPUT_ERROR(SetStudyKey(d, "colour", "red"), "'colour' is not a key of a study");

  SetStudyKey(d, "pinger_positions", "0,100;0,300,700");
  SetStudyKey(d, "dive_factor", "0:1:0.5");
  EXPECT_EQ(d.ValuesOf(DeterrentParameter::kPingerPositions),
            (std::vector<std::string>{"0,100", "0,300,700"}));
  EXPECT_EQ(d.ValuesOf(DeterrentParameter::kDiveFactor),
            (std::vector<std::string>{"0", "0.5", "1"}));
  EXPECT_INPUT_ERROR(SetStudyKey(d, "responding_share", "NaN"), "'NaN' is not a number");
  EXPECT_INPUT_ERROR(SetStudyKey(d, "pinger_failure", "2"), "'2' lies outside its range: 0 to 1");
}

// What a window saves is what it opens again: every key, a precision target, a seed beyond
// 2^63 - 1, and a [plan] table with a list, a single value and a choice's name.
TEST(StudyFileText, ReadsBackAsTheSameStudy) {
  StudyDefinition fixed;
  fixed.seed = 7;
  fixed.algorithms = {TurnRandom, TurnDirectionalBias};
  fixed.ValuesOf(StudyParameter::kSoakHours) = {"6", "12.5", "24"};
  fixed.ValuesOf(StudyParameter::kSpeed) = {"0.1", "1e0"};
  fixed.budget.trials = 321;
  fixed.budget.block = 50;
  fixed.planning = {{"density", {"0.5", "2"}},
                    {"alpha", {"0.01"}},
                    {"seed", {"3"}},
                    {"reduction_source", {"study"}}};

  StudyDefinition target;
  target.seed = 18446744073709551615u;
  target.budget.relative_half_width = 0.1;
  target.budget.max_trials = 90000;
  target.ValuesOf(DeterrentParameter::kPingerPositions) = {"0,100", "0,300,700"};
  target.ValuesOf(DeterrentParameter::kSiteSd) = {"0", "10"};

  StudyDefinition uncertain;
  uncertain.ValuesOf(DeterrentParameter::kPingerSpacing) = {"100"};
  uncertain.uncertain = UncertainTableOf(
      12, {UncertainParameterOf("speed", "lognormal", {{"median", 1.1}, {"sdlog", 0.3}}),
           UncertainParameterOf("dive_factor", "uniform", {{"low", 0.5}, {"high", 1}})});

  MemoryFileSystem files;
  for (const StudyDefinition* d : {&fixed, &target, &uncertain}) {
    files.WriteAtomically("s.toml", StudyFileText(*d));
    const StudyDefinition back = ReadStudyFile(files, "s.toml");
    EXPECT_EQ(StudyIdentity(back), StudyIdentity(*d)) << StudyFileText(*d);
    EXPECT_EQ(back.planning, d->planning);
    EXPECT_EQ(back.deterrent, d->deterrent);
    EXPECT_EQ(back.uncertain, d->uncertain);
  }
  // A study without pingers is recorded as it was before there were any, and one without
  // uncertain parameters as before there were those.
  EXPECT_EQ(StudyIdentity(fixed).find("pinger"), std::string::npos);
  EXPECT_EQ(StudyIdentity(fixed).find("uncertain"), std::string::npos);
  // The table is part of the study: its fingerprint changes with a number of it.
  StudyDefinition other = uncertain;
  other.uncertain.parameters[1].numbers["low"] = 0.6;
  EXPECT_NE(StudyFingerprint(other), StudyFingerprint(uncertain));
}

}  // namespace
}  // namespace zelmora
