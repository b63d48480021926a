#include "cli/plan_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "plan/results_fixture.h"
#include "report/plan_files.h"
#include "study/study_session.h"
#include "support/memory_file_system.h"

namespace zelmora::cli {
namespace {

using zelmora::testing::ReadFile;
using zelmora::testing::TempDir;
using zelmora::testing::WriteFile;

struct Outcome {
  int exit_code = -1;
  std::string out, err;
};

// Parses `zelmora-study plan <args>` on an app with the plan command, as zelmora-study does.
Outcome RunPlan(std::vector<std::string> args) {
  args.insert(args.begin(), {"zelmora-study", "plan"});
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  CLI::App app("zelmora-study");
  Outcome outcome;
  AddPlanCommand(app, outcome.exit_code);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  app.parse(static_cast<int>(argv.size()), argv.data());
  outcome.out = ::testing::internal::GetCapturedStdout();
  outcome.err = ::testing::internal::GetCapturedStderr();
  return outcome;
}

std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

const std::set<std::string> kPlanFiles = {
    "plan.csv",
    "caught_percent_vs_turn_percent.svg",
    "caught_percent_vs_turn_percent.png",
    "expected_catch_vs_density.svg",
    "expected_catch_vs_density.png",
    "power_vs_soaks_c1.svg",  // combination 2 caught nothing: no power chart
    "power_vs_soaks_c1.png",
    "power_vs_soaks_c3.svg",
    "power_vs_soaks_c3.png",
};

TEST(PlanCommand, WritesThePlanAndItsChartsBesideTheResults) {
  const TempDir dir;
  WriteFile(dir / "results.csv", plan::testing::kThreeRows);
  const Outcome outcome = RunPlan({(dir / "results.csv").string(), "--density", "0.01,0.02",
                                   "--reduction", "0.5", "--simulations", "0"});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");  // Qt's start-up notices included
  std::set<std::string> expected = kPlanFiles;
  expected.insert("results.csv");
  EXPECT_EQ(FilesIn(dir.Path()), expected);
  const std::string csv = ReadFile(dir / "plan.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')).substr(0, 25), "combination,algorithm,spe");
  EXPECT_NE(csv.find("\n1,random,"), std::string::npos);
  // 3 combinations × 2 densities × 1 reduction, and the header.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 7);
  // λ = 0.059 at 0.01 per km² on combination 1: 831 soaks per arm.
  EXPECT_NE(outcome.out.find("combination 1 at 0.01 per km2: 0.059 (0.046 to 0.0754) caught "
                             "per soak\n  50 % fewer: 831 control and 831 treatment soaks\n"),
            std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("wrote plan.csv and 4 charts (SVG and PNG) in " + dir.Path().string()),
            std::string::npos)
      << outcome.out;
}

TEST(PlanCommand, CalibratesAndWritesIntoTheOutFolder) {
  const TempDir dir;
  WriteFile(dir / "results.csv", plan::testing::kThreeRows);
  const Outcome outcome =
      RunPlan({(dir / "results.csv").string(), "--density", "0.01", "--reduction", "0.5",
               "--observed-rate", "0.0295", "--observed-density", "0.01", "--observed-combination",
               "1", "--simulations", "2000", "--out", (dir / "plan" / "a").string()});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(FilesIn(dir / "plan" / "a"), kPlanFiles);
  EXPECT_NE(outcome.out.find("catch probability q = 0.5 (0.391247 to 0.641304), solved on "
                             "combination 1\n"),
            std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("combination 1 at 0.01 per km2: 0.0295 "), std::string::npos);
  EXPECT_NE(outcome.out.find("(simulated power "), std::string::npos);
}

TEST(PlanCommand, RefusesBadInputWritingNothing) {
  const struct {
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {{"--density", "0.5,0"}, "density must be more than 0 animals per km² (got 0)"},
      {{"--density", "-1"}, "density must be more than 0 animals per km² (got -1)"},
      {{"--density", "0,5"}, "density must be more than 0 animals per km² (got 0)"},
      {{"--density", "0.5x"}, "--density: \"0.5x\" is not a number"},
      {{"--density", "1", "--catch-probability", "0"},
       "catch probability must be more than 0 and at most 1 (got 0)"},
      {{"--density", "1", "--catch-probability", "1.01"},
       "catch probability must be more than 0 and at most 1 (got 1.01)"},
      {{"--density", "1", "--reduction", "0.5,1"},
       "reduction must lie between 0 and 1, both excluded (got 1)"},
      {{"--density", "1", "--reduction", "0"},
       "reduction must lie between 0 and 1, both excluded (got 0)"},
      {{"--density", "1", "--alpha", "1"}, "alpha must lie between 0 and 1, both excluded (got 1)"},
      {{"--density", "1", "--alpha", "0"}, "alpha must lie between 0 and 1, both excluded (got 0)"},
      {{"--density", "1", "--power", "1"}, "power must lie between 0 and 1, both excluded (got 1)"},
      {{"--density", "1", "--power", "0"}, "power must lie between 0 and 1, both excluded (got 0)"},
      {{"--density", "1", "--dispersion", "0"}, "dispersion k must be more than 0 (got 0)"},
      {{"--density", "1", "--dispersion", "-0.5"}, "dispersion k must be more than 0 (got -0.5)"},
      {{"--density", "1", "--simulations", "1e4"}, "--simulations: \"1e4\" is not a whole number"},
      {{"--density", "1", "--observed-rate", "10", "--observed-density", "1",
        "--observed-combination", "1"},
       "the observed rate 10 per soak is more than combination 1 catches at density 1 when "
       "every at-risk crossing is a catch (5.9 per soak)"},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    WriteFile(dir / "results.csv", plan::testing::kThreeRows);
    std::vector<std::string> args = {(dir / "results.csv").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome outcome = RunPlan(args);
    EXPECT_EQ(outcome.exit_code, 2) << c.message;
    // A message ending in ")" gets no full stop (WithFullStop).
    EXPECT_EQ(outcome.err,
              "zelmora-study plan: " + c.message + (c.message.back() == ')' ? "\n" : ".\n"));
    EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{"results.csv"}) << c.message;
  }
}

TEST(PlanCommand, RefusesAResultsFileThatIsNotOneOfOurs) {
  const TempDir dir;
  WriteFile(dir / "BC.txt",
            "Risk,Safe,TurnInt,TurnRange,SwimCount,Length,SoakMins,Density,"
            "Speed,%caught\r\n4,1,60,0,960,2500,960,0.0001,1,2\r\n");
  const Outcome foreign = RunPlan({(dir / "BC.txt").string(), "--density", "1"});
  EXPECT_EQ(foreign.exit_code, 2);
  EXPECT_EQ(foreign.err, "zelmora-study plan: " + (dir / "BC.txt").string() +
                             " is not a results file of a study: its first line is not the "
                             "results header (combination,algorithm,speed_m_per_s,...)\n");
  const Outcome missing = RunPlan({(dir / "none.csv").string(), "--density", "1"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err, "zelmora-study plan: cannot read the results file " +
                             (dir / "none.csv").string() + ".\n");
  EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{"BC.txt"});
}

TEST(PlanCommand, ReportsAFolderItCannotWriteAsAFailure) {
  const TempDir dir;
  WriteFile(dir / "results.csv", plan::testing::kThreeRows);
  WriteFile(dir / "taken", "a file, not a folder");
  const Outcome outcome = RunPlan({(dir / "results.csv").string(), "--density", "1", "--out",
                                   (dir / "taken" / "plans").string()});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(
      outcome.err.rfind("zelmora-study plan: " + (dir / "taken" / "plans").string() + ": ", 0), 0u)
      << outcome.err;
}

TEST(PlanCommand, LeavesMissingOptionsToTheParser) {
  CLI::App app("zelmora-study");
  int exit_code = -1;
  AddPlanCommand(app, exit_code);
  const char* argv[] = {"zelmora-study", "plan", "results.csv"};
  EXPECT_THROW(app.parse(3, const_cast<char**>(argv)), CLI::RequiredError);
  EXPECT_EQ(exit_code, -1);
}

TEST(WriteCaughtPercentPlots, WritesOneChartPerVariedNumber) {
  const TempDir dir;
  const plan::ResultsTable table =
      plan::ParseResultsTable(plan::testing::kThreeRows, "results.csv");
  const std::vector<std::filesystem::path> written = WriteCaughtPercentPlots(table, dir / "charts");
  EXPECT_EQ(written, (std::vector<std::filesystem::path>{
                         dir / "charts" / "caught_percent_vs_turn_percent.svg",
                         dir / "charts" / "caught_percent_vs_turn_percent.png"}));
  EXPECT_EQ(ReadFile(written[0]).substr(0, 5), "<?xml");
  plan::ResultsTable one_row = table;
  one_row.rows.resize(1);
  EXPECT_TRUE(WriteCaughtPercentPlots(one_row, dir / "none").empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "none"));
}

// A stop request before a chart ends the writing, the files written before it whole; and every
// file a study's report leaves is one that a new study in the folder knows as a study's.
TEST(WriteStudyReport, StopsBetweenChartsAndWritesOnlyFilesAStudyKnowsAsItsOwn) {
  MemoryFileSystem files;
  files.MakeFolder("s");
  files.WriteAtomically("s/results.csv", plan::testing::kThreeRows);
  plan::PlanEvents stop;
  stop.stop_requested = [] { return true; };
  EXPECT_THROW((void)report::WriteStudyReport(files, "s", std::nullopt, stop), plan::PlanStopped);
  EXPECT_EQ(files.List("s"), std::vector<std::string>{"results.csv"});

  plan::PlanSettings settings;
  settings.density = {1};
  settings.simulations = 10;
  const std::vector<std::filesystem::path> written = report::WriteStudyReport(files, "s", settings);
  ASSERT_GT(written.size(), 3u);
  for (const std::filesystem::path& path : written)
    EXPECT_TRUE(IsStudyFileName(path.filename().string())) << path;
}

}  // namespace
}  // namespace zelmora::cli
