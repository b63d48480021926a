// Whole sweeps with a fixed seed against results files written before: any change in the draws,
// their order, a turn's sign or size, a heading, a leg's end or the phase rule changes some
// line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/temp_dir.h"
#include "model/fakes.h"
#include "model/run_preparation.h"
#include "model/sweep.h"

namespace zelmora {
namespace {

using testing::FakeHost;
using testing::ReadFile;
using testing::TempDir;

struct KnownAnswer {
  const char* file;
  int32_t algorithm;
  uint64_t seed;
  std::vector<std::pair<ParamField, const char*>> texts;  // the fields that differ from default
};

// The same runs as the commands in known_answers/README.md.
const KnownAnswer kKnownAnswers[] = {
    {"random_1h.txt",
     TurnRandom,
     101,
     {{ParamField::kSoakHours, "1"}, {ParamField::kNofTrials, "400"}}},
    {"random_short_legs.txt",
     TurnRandom,
     102,
     {{ParamField::kSoakHours, "1"},
      {ParamField::kNofTrials, "300"},
      {ParamField::kTurnInt, "25"},
      {ParamField::kSpeed, "2.5"}}},
    {"ahead_30.txt",
     TurnAheadBias,
     103,
     {{ParamField::kTurnRange, "30"},
      {ParamField::kSoakHours, "1"},
      {ParamField::kNofTrials, "400"}}},
    {"ahead_negative_range.txt",  // turn ranges -50 … 0: turns of any size
     TurnAheadBias,
     104,
     {{ParamField::kTurnRange, "-50"},
      {ParamField::kSoakHours, "1"},
      {ParamField::kNofTrials, "400"}}},
    {"directional_minus90_100.txt",
     TurnDirectionalBias,
     105,
     {{ParamField::kCompass, "-90"},
      {ParamField::kTurnRange, "100"},
      {ParamField::kSoakHours, "1"},
      {ParamField::kNofTrials, "400"}}},
    {"directional_minus135.txt",
     TurnDirectionalBias,
     106,
     {{ParamField::kCompass, "-135"},
      {ParamField::kTurnRange, "20"},
      {ParamField::kSoakHours, "1"},
      {ParamField::kNofTrials, "300"},
      {ParamField::kTurnInt, "30"},
      {ParamField::kSpeed, "1.5"}}},
    {"directional_negative_range.txt",  // turn ranges -5 … 45
     TurnDirectionalBias,
     107,
     {{ParamField::kCompass, "300"},
      {ParamField::kTurnRange, "-5"},
      {ParamField::kSoakHours, "1"},
      {ParamField::kNofTrials, "400"}}},
};

// The results file of the known answer's sweep, with its tracks displayed or not.
std::string SweepResults(const KnownAnswer& answer, bool displayed) {
  SimParams params;
  FakeHost host(params);
  for (const auto& [field, text] : answer.texts) host.texts[field] = text;
  host.algorithm = answer.algorithm;
  host.displayed = displayed;
  NullCanvas canvas;
  RandomGenerator random;
  TempDir dir;
  SweepEnvironment env{params, host, canvas, random, answer.seed, dir / kResultsFileName};
  PrepareRun(params, host);
  EXPECT_EQ(RunSweep(env), SweepEnding::kFinished);
  return ReadFile(dir / kResultsFileName);
}

TEST(KnownAnswers, EachSweepWritesItsResultsFileByteForByte) {
  const std::filesystem::path folder = ZELMORA_KNOWN_ANSWERS_DIR;
  for (const KnownAnswer& answer : kKnownAnswers) {
    const std::string expected = ReadFile(folder / answer.file);
    ASSERT_FALSE(expected.empty()) << "missing " << answer.file;
    for (const bool displayed : {false, true}) {
      EXPECT_EQ(SweepResults(answer, displayed), expected)
          << answer.file << (displayed ? ", tracks displayed" : "");
    }
  }
}

}  // namespace
}  // namespace zelmora
