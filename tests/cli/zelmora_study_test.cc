// zelmora-study end to end: the real program in a scratch folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "common/program_run.h"
#include "common/temp_dir.h"

namespace zelmora {
namespace {

using testing::Outcome;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Args = std::vector<std::string>;

Outcome Study(const TempDir& folder, const Args& args) {
  return testing::FinishProgram(folder, testing::StartProgram(ZELMORA_STUDY_BINARY, folder, args));
}

Args Concat(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

nlohmann::json Record(const std::filesystem::path& path) {
  return nlohmann::json::parse(ReadFile(path));
}

// 250 cheap combinations: two-hour soaks over every net length from 100 to 25000 m.
const Args kManyCombinations = {"--net-length", "100:25000:100", "--soak-hours", "2",
                                "--trials",     "1500",          "--seed",       "9"};

TEST(ZelmoraStudy, WritesResultsAndRecordTheSameOnAnyNumberOfThreads) {
  TempDir folder;
  const Args study = {"run",  "--net-length", "1000,2500", "--soak-hours", "2", "--trials",
                      "3000", "--seed",       "5",         "--out"};
  const Outcome one = Study(folder, Concat(study, {"one", "--threads", "1"}));
  ASSERT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(Study(folder, Concat(study, {"two", "--threads", "2"})).exit_code, 0);
  const std::string results = ReadFile(folder / "one/results.csv");
  EXPECT_EQ(ReadFile(folder / "two/results.csv"), results);
  EXPECT_EQ(results.rfind("combination,algorithm,speed_m_per_s,", 0), 0u);
  EXPECT_NE(results.find("\n1,ahead,1,60,45,0,4,1,1000,2,120,7200,"), std::string::npos);
  EXPECT_NE(results.find("\n2,ahead,1,60,45,0,4,1,2500,2,120,7200,"), std::string::npos);
  const nlohmann::json record = Record(folder / "one/study.json");
  EXPECT_EQ(record["complete"], true);
  EXPECT_EQ(record["seed"], 5);
  EXPECT_EQ(record["trials"], 6000);
  EXPECT_EQ(record["study"]["net_length"], (std::vector<std::string>{"1000", "2500"}));
  EXPECT_NE(one.out.find("Finished: 2 of 2 combinations, 6000 trials"), std::string::npos)
      << one.out;
  EXPECT_NE(one.err.find("combination 2 done (2 of 2): "), std::string::npos) << one.err;
}

TEST(ZelmoraStudy, AStoppedStudyResumedEndsWithTheFilesOfAnUninterruptedOne) {
  TempDir reference, folder;
  ASSERT_EQ(
      Study(reference, Concat(Concat({"run"}, kManyCombinations), {"--out", "whole"})).exit_code,
      0);
  const pid_t child = testing::StartProgram(
      ZELMORA_STUDY_BINARY, folder, Concat(Concat({"run"}, kManyCombinations), {"--out", "cut"}));
  // Stop it once a few combinations are done (each done one is a line of progress).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ReadFile(folder / "stderr.txt").find("combination 5 done") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(child, SIGINT);
  const Outcome stopped = testing::FinishProgram(folder, child);
  ASSERT_EQ(stopped.exit_code, 130) << stopped.err;
  const nlohmann::json record = Record(folder / "cut/study.json");
  EXPECT_EQ(record["complete"], false);
  EXPECT_LT(record["completed_combinations"], 250);
  EXPECT_GE(record["completed_combinations"], 5);

  const Outcome resumed = Study(folder, {"run", "--resume", "--out", "cut"});
  ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
  EXPECT_EQ(ReadFile(folder / "cut/results.csv"), ReadFile(reference / "whole/results.csv"));
  EXPECT_EQ(Record(folder / "cut/study.json")["complete"], true);
  EXPECT_EQ(Record(folder / "cut/study.json")["trials"], 250 * 1500);
}

TEST(ZelmoraStudy, ShardsMergeIntoTheResultsOfAnUnshardedRun) {
  TempDir folder;
  ASSERT_EQ(Study(folder, Concat(Concat({"run"}, kManyCombinations), {"--out", "whole"})).exit_code,
            0);
  for (const char* shard : {"2/3", "1/3", "3/3"}) {
    const Outcome outcome = Study(
        folder, Concat(Concat({"run"}, kManyCombinations), {"--out", "parts", "--shard", shard}));
    ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  }
  const Outcome merged = Study(folder, {"merge", "parts"});
  ASSERT_EQ(merged.exit_code, 0) << merged.err;
  EXPECT_EQ(ReadFile(folder / "parts/results.csv"), ReadFile(folder / "whole/results.csv"));
  const nlohmann::json record = Record(folder / "parts/study.json");
  EXPECT_EQ(record["complete"], true);
  EXPECT_TRUE(record["shard"].is_null());
  EXPECT_EQ(record["trials"], 250 * 1500);
}

TEST(ZelmoraStudy, MergeRefusesShardsThatDoNotMakeOneStudy) {
  TempDir folder;
  const Args small = {"run", "--soak-hours", "1,2", "--trials", "100", "--out", "parts"};
  ASSERT_EQ(Study(folder, Concat(small, {"--shard", "1/2", "--seed", "1"})).exit_code, 0);
  const Outcome missing = Study(folder, {"merge", "parts"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err, "zelmora-study: shard 2-of-2 is missing\n");
  ASSERT_EQ(Study(folder, Concat(small, {"--shard", "2/2", "--seed", "2"})).exit_code, 0);
  const Outcome mixed = Study(folder, {"merge", "parts"});
  EXPECT_EQ(mixed.exit_code, 2);
  EXPECT_EQ(mixed.err,
            "zelmora-study: shard 2-of-2 is of a different study or seed than shard 1-of-2\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "parts/results.csv"));
}

TEST(ZelmoraStudy, PlansTheTrialAStudyFileNamesOnceTheStudyIsComplete) {
  TempDir folder;
  WriteFile(folder / "planned.toml",
            "net_length = [1000, 2500]\nsoak_hours = 2\ntrials = 2000\n"
            "[plan]\ndensity = [0.5, 1]\nreduction = 0.5\nsimulations = 200\n");
  const Outcome planned = Study(folder, {"run", "planned.toml"});
  ASSERT_EQ(planned.exit_code, 0) << planned.err;
  const std::string plan = ReadFile(folder / "planned/plan.csv");
  EXPECT_EQ(plan.rfind("combination,algorithm,", 0), 0u) << plan;
  EXPECT_EQ(std::count(plan.begin(), plan.end(), '\n'), 1 + 2 * 2);  // combinations × densities
  EXPECT_TRUE(std::filesystem::exists(folder / "planned/caught_percent_vs_net_length_m.svg"));
  EXPECT_TRUE(std::filesystem::exists(folder / "planned/expected_catch_vs_density.png"));
  EXPECT_EQ(Record(folder / "planned/study.json")["study"]["plan"]["density"],
            (std::vector<std::string>{"0.5", "1"}));

  // Planning that cannot be made is refused before the study runs.
  WriteFile(folder / "unplannable.toml", "trials = 100\n[plan]\ndensity = -1\n");
  const Outcome refused = Study(folder, {"run", "unplannable.toml"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err,
            "zelmora-study: [plan] density must be more than 0 animals per km² (got -1)\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "unplannable"));
}

// As the plan command does: a folder that cannot be made is a failure of the run, not bad input.
TEST(ZelmoraStudy, ReportsAFolderItCannotMakeAsAFailure) {
  TempDir folder;
  WriteFile(folder / "taken", "a file, not a folder");
  const Outcome outcome = Study(folder, {"run", "--trials", "10", "--out", "taken/study"});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err.rfind("zelmora-study: taken/study: ", 0), 0u) << outcome.err;
  EXPECT_EQ(ReadFile(folder / "taken"), "a file, not a folder");
}

// A pilot that catches nothing (a 100 m net over 100 animals) writes its row with the interval
// from exactly 0, and the plan reads it back.
TEST(ZelmoraStudy, ARowThatCaughtNothingIsWrittenAndPlanned) {
  TempDir folder;
  const Outcome run = Study(folder, {"run", "--net-length", "100", "--soak-hours", "24", "--trials",
                                     "100", "--block", "100", "--out", "pilot"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(ReadFile(folder / "pilot/results.csv").find(",100,0,0,0,3.699349820698568,0,0,"),
            std::string::npos);
  const Outcome plan = Study(folder, {"plan", "pilot/results.csv", "--density", "1",
                                      "--simulations", "0", "--out", "plan"});
  EXPECT_EQ(plan.exit_code, 0) << plan.err;
  EXPECT_TRUE(std::filesystem::exists(folder / "plan/plan.csv"));
}

TEST(ZelmoraStudy, RefusesBadInputWithItsReasonAndWritesNothing) {
  TempDir folder;
  WriteFile(folder / "typo.toml", "trials = 100\nnet_lenght = 1000\n");
  const struct {
    Args args;
    std::string message;
  } cases[] = {
      {{"--net-length", "1000,,2000"}, "--net-length: an empty value"},
      {{"--soak-hours", "5:1:1"},
       "--soak-hours: a range whose step leads away from its end: 5:1:1"},
      {{"--turn-interval", "60:120:0"}, "--turn-interval: a range with a step of 0"},
      {{"--shard", "4/3"}, "a shard is K/N with 1 <= K <= N (N at most 1000000), not '4/3'"},
      {{"--shard", "0/3"}, "a shard is K/N with 1 <= K <= N (N at most 1000000), not '0/3'"},
      {{"--trials", "0"}, "trials: at least 1"},
      {{"--trials", "100", "--half-width", "0.1"},
       "trials (a fixed count) and a precision target (half_width, relative_half_width) "
       "exclude each other"},
      {{"--algorithm", "ahead,backwards"},
       "--algorithm: 'backwards' is not an algorithm: random, ahead or directional"},
      {{"--net-length", "100:25000:1", "--soak-hours", "1:100:1"},
       "the grid holds 2490100 combinations; a study holds at most 1000000"},
      {{"--seed", "-1"},
       "--seed: a seed is a whole number from 0 to 18446744073709551615, not '-1'"},
      {{"typo.toml"}, "typo.toml:2: key 'net_lenght': not a key of a study file"},
      {{"--resume"}, "out/study.json: no study to resume"},
  };
  for (const auto& c : cases) {
    const Outcome refused = Study(folder, Concat(Concat({"run"}, c.args), {"--out", "out"}));
    EXPECT_EQ(refused.exit_code, 2) << c.message;
    EXPECT_EQ(refused.err, "zelmora-study: " + c.message + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out")) << c.message;
  }
  EXPECT_EQ(Study(folder, {"run", "--colour", "red"}).exit_code, 2);
  EXPECT_EQ(Study(folder, {}).exit_code, 2);
}

}  // namespace
}  // namespace zelmora
