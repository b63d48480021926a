// zelmora-study end to end: the real program in a scratch folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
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

// Starts the program built at ZELMORA_STUDY_BINARY with the folder as its place of work and waits
// for it through FinishProgram. The Outcome carries its exit code, standard output and standard
// error. Relative names such as "--out one" therefore land under the folder, as the checks on
// folder / "one/results.csv" show.
Outcome Study(const TempDir& folder, const Args& args) {
  return testing::FinishProgram(folder, testing::StartProgram(ZELMORA_STUDY_BINARY, folder, args));
}

// Takes a by value, so the caller's list stays as it was, and appends b to the copy. For example,
// Concat({"run"}, {"--out", "o"}) gives {"run", "--out", "o"}; nested calls build a command left
// to right.
Args Concat(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Splits on every comma with no quoting rule, which is enough for the numeric rows compared here.
// It starts with one empty field, so an empty line gives one empty field. "a,,b" gives three
// fields with an empty middle one, and a trailing comma gives a trailing empty field.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Reads the whole file and parses it as JSON; a file that is not JSON makes nlohmann throw, which
// fails the test that asked for it.
nlohmann::json Record(const std::filesystem::path& path) {
  return nlohmann::json::parse(ReadFile(path));
}

// 250 cheap combinations: two-hour soaks over every net length from 100 to 25000 m.
const Args kManyCombinations = {"--net-length", "100:25000:100", "--soak-hours", "2",
                                "--trials",     "1500",          "--seed",       "9"};

// The many-combination study run into folder/out, to its end or started.
Outcome RunMany(const TempDir& folder, const std::string& out, const Args& more = {}) {
  // The arguments come in the order run, the grid, --out, then the extras, so callers can append
  // --shard or --resume. For example, RunMany(folder, "parts", {"--shard", "2/3"}) runs one third
  // of the 250 combinations into folder/parts.
  return Study(folder, Concat(Concat(Concat({"run"}, kManyCombinations), {"--out", out}), more));
}
// Builds the same command as RunMany but returns the child's pid without waiting, so a test can
// signal it. The caller must reap it with FinishProgram.
pid_t StartMany(const TempDir& folder, const std::string& out) {
  return testing::StartProgram(ZELMORA_STUDY_BINARY, folder,
                               Concat(Concat({"run"}, kManyCombinations), {"--out", out}));
}

// Runs one two-combination study on one thread and on two, then requires byte-identical
// results.csv files and checks the record and messages of the one-thread run.
TEST(ZelmoraStudy, WritesResultsAndRecordTheSameOnAnyNumberOfThreads) {
  TempDir folder;
  // The list ends with "--out" so that each Concat below supplies the folder name first and the
  // thread count after it.
  const Args study = {"run",  "--net-length", "1000,2500", "--soak-hours", "2", "--trials",
                      "3000", "--seed",       "5",         "--out"};
  // A failed first run stops the test here, with its standard error shown, before any file is
  // read.
  const Outcome one = Study(folder, Concat(study, {"one", "--threads", "1"}));
  ASSERT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(Study(folder, Concat(study, {"two", "--threads", "2"})).exit_code, 0);
  const std::string results = ReadFile(folder / "one/results.csv");
  EXPECT_EQ(ReadFile(folder / "two/results.csv"), results);
  // rfind(prefix, 0) == 0 is a starts-with check: the header must begin with these columns.
  EXPECT_EQ(results.rfind("combination,algorithm,speed_m_per_s,", 0), 0u);
  // The leading "\n" anchors the match at the start of a row, so "1" is that row's combination
  // field and not part of an earlier value. Only the row's opening fields are pinned.
  EXPECT_NE(results.find("\n1,ahead,1,60,45,0,4,1,1000,2,120,7200,"), std::string::npos);
  EXPECT_NE(results.find("\n2,ahead,1,60,45,0,4,1,2500,2,120,7200,"), std::string::npos);
  const nlohmann::json record = Record(folder / "one/study.json");
  EXPECT_EQ(record["complete"], true);
  EXPECT_EQ(record["seed"], 5);
  // The record counts trials over the whole study: 2 combinations × 3000 trials = 6000.
  EXPECT_EQ(record["trials"], 6000);
  // The record keeps net lengths as the strings given on the command line, not as numbers.
  EXPECT_EQ(record["study"]["net_length"], (std::vector<std::string>{"1000", "2500"}));
  // The summary goes to standard output, and per-combination progress goes to standard error.
  EXPECT_NE(one.out.find("Finished: 2 of 2 combinations, 6000 trials"), std::string::npos)
      << one.out;
  EXPECT_NE(one.err.find("combination 2 done (2 of 2): "), std::string::npos) << one.err;
}

// Stops a 250-combination study part-way with SIGINT, resumes it, and requires the files of an
// uninterrupted run of the same grid and seed.
TEST(ZelmoraStudy, AStoppedStudyResumedEndsWithTheFilesOfAnUninterruptedOne) {
  TempDir reference, folder;
  // The reference run, finished in its own folder, gives the bytes the resumed run must match.
  ASSERT_EQ(RunMany(reference, "whole").exit_code, 0);
  // Started without waiting, so the loop below can watch its progress and stop it.
  const pid_t child = StartMany(folder, "cut");
  // Stop it once a few combinations are done (each done one is a line of progress, "combination
  // K done (N of 250)": on two threads K need not be N).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The N in "(N of 250)" counts finished combinations whatever their order, so seeing 5 means at
  // least five are done. The 20-second deadline keeps the loop from hanging if the line never
  // comes; the signal is sent either way.
  while (ReadFile(folder / "stderr.txt").find(" done (5 of ") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // SIGINT asks for a stop; the tests expect exit status 130 for each stop signal they send.
  kill(child, SIGINT);
  const Outcome stopped = testing::FinishProgram(folder, child);
  // Stopping must not finish the study, so the record is then checked as incomplete.
  ASSERT_EQ(stopped.exit_code, 130) << stopped.err;
  const nlohmann::json record = Record(folder / "cut/study.json");
  EXPECT_EQ(record["complete"], false);
  // Fewer than all 250 proves the stop came before the end; at least 5 follows from the progress
  // line waited for above.
  EXPECT_LT(record["completed_combinations"], 250);
  EXPECT_GE(record["completed_combinations"], 5);

  // Only --out is given: the grid, trials and seed come from cut/study.json.
  const Outcome resumed = Study(folder, {"run", "--resume", "--out", "cut"});
  ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
  // Byte-for-byte equality with the reference means the combinations run after the resume
  // reproduce the same draws as an uninterrupted run.
  EXPECT_EQ(ReadFile(folder / "cut/results.csv"), ReadFile(reference / "whole/results.csv"));
  EXPECT_EQ(Record(folder / "cut/study.json")["complete"], true);
  // 250 combinations × 1500 trials each = 375000 trials in the finished record.
  EXPECT_EQ(Record(folder / "cut/study.json")["trials"], 250 * 1500);
}

// Killed before its first checkpoint, the study is resumed from the record written before its
// first trial; a folder with no study at all is started by --resume. Both end as an
// uninterrupted run does.
TEST(ZelmoraStudy, AResumeAfterAKillBeforeTheFirstCheckpointEndsAsAnUninterruptedRun) {
  // Same reference as the SIGINT test, but here the child is killed before it can save any
  // progress.
  TempDir reference, folder;
  ASSERT_EQ(RunMany(reference, "whole").exit_code, 0);
  const pid_t child = StartMany(folder, "cut");
  // Waits only for study.json to exist. SIGKILL cannot be caught, so the program gets no chance to
  // write anything more.
  ASSERT_TRUE(testing::AppearsSoon(folder / "cut/study.json"));
  kill(child, SIGKILL);
  // Only reaps the child; its outcome is a death by signal and is not checked.
  testing::FinishProgram(folder, child);
  const Outcome resumed = Study(folder, {"run", "--resume", "--out", "cut"});
  ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
  EXPECT_EQ(ReadFile(folder / "cut/results.csv"), ReadFile(reference / "whole/results.csv"));

  // A folder that never held a study, given --resume and the full grid, starts the study. Its
  // first line of standard error says so, and its results match the reference.
  const Outcome started = RunMany(folder, "empty", {"--resume"});
  ASSERT_EQ(started.exit_code, 0) << started.err;
  EXPECT_EQ(started.err.rfind("zelmora-study: empty/study.json records no study to resume; "
                              "starting the study\n",
                              0),
            0u)
      << started.err;
  EXPECT_EQ(ReadFile(folder / "empty/results.csv"), ReadFile(reference / "whole/results.csv"));
}

// A field rule keeps changing values as the settings window does, but says so, once per value,
// and study.json records it.
TEST(ZelmoraStudy, SaysAndRecordsEachValueAFieldRuleChanged) {
  // Four out-of-range values are given. "1,1000" changes only the 1, so exactly four messages and
  // four recorded changes are expected.
  TempDir folder;
  // Each value below lies outside its field's range, so the program runs with a replacement value
  // and reports it on standard error.
  const Outcome run =
      Study(folder, {"run", "--net-length", "1,1000", "--soak-hours", "0", "--turn-percent", "150",
                     "--bias-direction", "400", "--trials", "10", "--out", "o"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The messages must come first on standard error and in this order: bias_direction,
  // turn_percent, net_length, soak_hours. That is not the order of the command line.
  EXPECT_EQ(
      run.err.rfind("zelmora-study: bias_direction 400 runs as 0 (the settings field's rule)\n"
                    "zelmora-study: turn_percent 150 runs as 100 (the settings field's rule)\n"
                    "zelmora-study: net_length 1 runs as 100 (the settings field's rule)\n"
                    "zelmora-study: soak_hours 0 runs as 1 (the settings field's rule)\n",
                    0),
      0u)
      << run.err;
  // One entry per changed value; the valid 1000 in the net-length list adds none.
  EXPECT_EQ(Record(folder / "o/study.json")["changed_values"].size(), 4u);
}

// A folder holding one study's files refuses a different study with exit 2 unless --overwrite is
// given. With it, the old files are removed and the new ones written.
TEST(ZelmoraStudy, RefusesAFolderOfAnotherStudyUnlessToldToReplaceItsFiles) {
  TempDir folder;
  const Args first = {"run", "--net-length", "1000,2000", "--soak-hours", "2", "--trials", "50"};
  ASSERT_EQ(Study(folder, Concat(first, {"--out", "o"})).exit_code, 0);
  // Chart names follow the varied parameter: this first study varies net length.
  ASSERT_TRUE(std::filesystem::exists(folder / "o/caught_percent_vs_net_length_m.svg"));
  const Outcome refused =
      Study(folder, {"run", "--soak-hours", "2,3", "--trials", "50", "--out", "o"});
  EXPECT_EQ(refused.exit_code, 2);
  // The message lists every earlier file in name order. The exact text is pinned, including the
  // three ways out it offers.
  EXPECT_EQ(refused.err,
            "zelmora-study: o: holds an earlier study's files (catch_area_vs_net_length_m.png, "
            "catch_area_vs_net_length_m.svg, caught_percent_vs_net_length_m.png, "
            "caught_percent_vs_net_length_m.svg, results.csv and study.json); resume it, write "
            "the new study elsewhere, or replace it with --overwrite\n");
  const Outcome replaced =
      Study(folder, {"run", "--soak-hours", "2,3", "--trials", "50", "--out", "o", "--overwrite"});
  ASSERT_EQ(replaced.exit_code, 0) << replaced.err;
  // The first line of standard error names the first file removed, in the same name order as the
  // refusal above.
  EXPECT_EQ(replaced.err.rfind("zelmora-study: removed o/catch_area_vs_net_length_m.png, the "
                               "earlier study's\n",
                               0),
            0u)
      << replaced.err;
  // The old net-length chart is gone, and the new study's soak-hours chart is written in its
  // place.
  EXPECT_FALSE(std::filesystem::exists(folder / "o/caught_percent_vs_net_length_m.svg"));
  EXPECT_TRUE(std::filesystem::exists(folder / "o/caught_percent_vs_soak_hours.svg"));
}

// Whether the user uid may run the program at path (reach its folders and execute it).
bool RunsAs(uid_t uid, const std::filesystem::path& path) {
  // Checks in a forked child, so the test process keeps its own user id. _exit skips the parent's
  // exit handlers and the test framework's teardown in the child.
  const pid_t child = fork();
  // setuid from root changes the real user id too, which access checks against. A non-root
  // caller's setuid to another user fails, so the result is then false.
  if (child == 0) _exit(::setuid(uid) == 0 && ::access(path.c_str(), X_OK) == 0 ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  // True only for a normal exit with status 0; a child killed by a signal counts as false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// While a run writes in a folder no other run or merge may; a folder that cannot be written is
// found out before any trial runs.
TEST(ZelmoraStudy, HoldsItsFolderAndChecksItCanWriteThereFirst) {
  // While one run holds the folder, a resume or a merge from elsewhere must fail with exit 1 and
  // name the lock. A read-only folder must fail before writing anything.
  TempDir folder;
  const pid_t child = StartMany(folder, "held");
  // study.json appearing shows the run has taken the folder and started.
  ASSERT_TRUE(testing::AppearsSoon(folder / "held/study.json"));
  TempDir second;
  // A second TempDir is the place of work, so the held folder is named by its absolute path.
  const Outcome resumed = Study(second, {"run", "--resume", "--out", (folder / "held").string()});
  const Outcome merged = Study(second, {"merge", (folder / "held").string()});
  // The holder is stopped only after both refusals, so the lock was held while they ran.
  kill(child, SIGINT);
  EXPECT_EQ(testing::FinishProgram(folder, child).exit_code, 130);
  // Both commands fail the same way, with a message that names the lock file by the path they were
  // given.
  for (const Outcome& refused : {resumed, merged}) {
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "zelmora-study: " + (folder / "held/.zelmora.lock").string() +
                               ": another run, merge or plan is writing in this folder.\n");
  }
  // After the SIGINT stop the lock file is gone, so stopping releases the folder.
  EXPECT_FALSE(std::filesystem::exists(folder / "held/.zelmora.lock"));

  // A read-only folder, as a user without root sees it: root runs the program as nobody, who
  // must reach it. A clone in a folder of mode 0700 (a home folder) keeps the build from
  // nobody; a copy in the test's folder, which all may enter, is reached.
  std::filesystem::create_directory(folder / "ro");
  // Opens the test's folder to every user, so the user nobody can reach the folders under it.
  std::filesystem::permissions(folder.Path(), std::filesystem::perms::all);
  // The folder ro is readable and enterable by its owner and by others, and writable by no one.
  std::filesystem::permissions(
      folder / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                         std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  // The user nobody, whom root runs as below.
  constexpr uid_t kNobody = 65534;
  std::filesystem::path binary = ZELMORA_STUDY_BINARY;
  // Only root needs this: permission bits do not stop root from writing, so root must run the
  // program as nobody. A non-root user runs it as itself, and ro's missing write bits are enough.
  if (::getuid() == 0 && !RunsAs(kNobody, binary)) {
    // The copy sits in the test's folder, which every user may enter, so nobody can reach it when
    // the build folder is closed to them.
    std::filesystem::copy_file(binary, folder / "zelmora-study");
    binary = folder / "zelmora-study";
    if (!RunsAs(kNobody, binary)) {
      GTEST_SKIP() << "user " << kNobody << " can run neither " << ZELMORA_STUDY_BINARY
                   << " nor a copy in " << folder.Path();
    }
  }
  // The fourth argument of StartProgram is a callable run in the child before the program starts.
  // Here it drops root to nobody.
  const Outcome read_only = testing::FinishProgram(
      folder, testing::StartProgram(binary.c_str(), folder,
                                    {"run", "--trials", "100000", "--out", "ro"}, [] {
                                      // 125 marks a failed switch to nobody, distinct from the
                                      // program's own exit codes.
                                      if (::getuid() == 0 && ::setuid(kNobody) != 0) _exit(125);
                                    }));
  EXPECT_EQ(read_only.exit_code, 1) << read_only.err;
  // The lock is the first thing the program writes. Failing there gives exit 1 and names the lock
  // by its path relative to the place of work.
  EXPECT_EQ(read_only.err, "zelmora-study: ro/.zelmora.lock: permission denied.\n");
  // Nothing at all is written, though 100000 trials were asked for.
  EXPECT_TRUE(std::filesystem::is_empty(folder / "ro"));
}

// More threads than the system gives: the run goes on with those it got, or fails with a
// message, but never aborts.
TEST(ZelmoraStudy, SurvivesMoreThreadsThanMemoryAllows) {
#if defined(__SANITIZE_ADDRESS__)
  // Skipped under the address sanitizer, whose shadow memory does not fit the address-space limit
  // set below.
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  TempDir folder;
  const Outcome outcome = testing::FinishProgram(
      folder, testing::StartProgram(ZELMORA_STUDY_BINARY, folder,
                                    {"run", "--trials", "100000", "--block", "100", "--soak-hours",
                                     "1", "--threads", "1000", "--out", "t"},
                                    [] {
                                      // 250u << 20 = 262144000 bytes, a 250 MiB address space as
                                      // both soft and hard limit, set in the child before the
                                      // program starts. A thousand thread stacks cannot fit in it.
                                      const rlimit limit{250u << 20, 250u << 20};
                                      ::setrlimit(RLIMIT_AS, &limit);
                                    }));
  // Any other status, such as a crash or an abort by signal, fails here, with standard error
  // shown.
  ASSERT_TRUE(outcome.exit_code == 0 || outcome.exit_code == 1) << outcome.err;
  if (outcome.exit_code == 1) {
    EXPECT_NE(outcome.err.find("zelmora-study: "), std::string::npos);
  }
  // Whether the run ended with 0 or 1, study.json exists as a JSON object, so the record is
  // written before the threads are started.
  EXPECT_TRUE(Record(folder / "t/study.json").is_object());
}

// A long plan says how far it got, and a stop signal ends it with nothing of it written.
TEST(ZelmoraStudy, ALongPlanShowsProgressAndStopsOnASignal) {
  // Makes a five-combination study, then starts a plan on it, stops the plan after its first
  // progress line, and checks that no plan file is written.
  TempDir folder;
  // 1000:5000:1000 is 1000, 2000, 3000, 4000 and 5000: five combinations. That matches
  // --combination 1,2,3,4,5 and the "of 5 combinations planned" progress line.
  ASSERT_EQ(Study(folder, {"run", "--net-length", "1000:5000:1000", "--soak-hours", "2", "--trials",
                           "500", "--out", "s"})
                .exit_code,
            0);
  const pid_t child =
      testing::StartProgram(ZELMORA_STUDY_BINARY, folder,
                            {"plan", "s/results.csv", "--density", "0.01", "--dispersion", "0.5",
                             "--vessel-cv", "0.5", "--soaks-per-vessel", "5", "--simulations",
                             "2000", "--combination", "1,2,3,4,5", "--out", "p"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls standard error until the first progress line; the 60-second deadline keeps the loop from
  // hanging.
  while (ReadFile(folder / "stderr.txt").find("combinations planned") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(child, SIGINT);
  const Outcome stopped = testing::FinishProgram(folder, child);
  EXPECT_EQ(stopped.exit_code, 130) << stopped.err;
  // The progress line is still in standard error after the stop, so the stop came after planning
  // had begun.
  EXPECT_NE(stopped.err.find(" of 5 combinations planned (row "), std::string::npos) << stopped.err;
  EXPECT_NE(stopped.err.find("zelmora-study plan: stopped before the plan was made\n"),
            std::string::npos)
      << stopped.err;
  EXPECT_FALSE(std::filesystem::exists(folder / "p/plan.csv"));
}

// Each stop signal is heard inside a single simulation that would run for hours: the plan says
// its work up front, shows its simulated trials every two seconds, and ends with status 130 well
// within FinishProgram's deadline.
TEST(ZelmoraStudy, APlanHearsEachStopSignalInsideOneSimulation) {
  // Each stop signal gets a fresh folder and a plan of 10000000 simulations, far too long to end
  // on its own.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir folder;
    // The plan reads no results file here; --control-rate supplies its input directly.
    const pid_t child = testing::StartProgram(
        ZELMORA_STUDY_BINARY, folder,
        {"plan", "--control-rate", "0.059", "--dispersion", "0.5", "--vessel-cv", "0.5",
         "--soaks-per-vessel", "20", "--simulations", "10000000", "--out", "p"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for a trials-simulated progress line, so the signal lands while a simulation is
    // running.
    while (ReadFile(folder / "stderr.txt").find("trials simulated)") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(child, signal);
    const Outcome stopped = testing::FinishProgram(folder, child);
    EXPECT_EQ(stopped.exit_code, 130) << signal << ": " << stopped.err;
    // The estimate of time is the very first thing on standard error.
    EXPECT_EQ(stopped.err.rfind("zelmora-study plan: this plan is expected to take about ", 0), 0u)
        << stopped.err;
    EXPECT_NE(stopped.err.find("zelmora-study plan: stopped before the plan was made\n"),
              std::string::npos)
        << stopped.err;
    // The whole output folder p is absent, not only its plan file.
    EXPECT_FALSE(std::filesystem::exists(folder / "p"));
  }
}

// Runs the 250-combination study whole and as three shards into one folder, merges the shards, and
// requires the same results.csv, a complete record with no shard, and the full trial count.
TEST(ZelmoraStudy, ShardsMergeIntoTheResultsOfAnUnshardedRun) {
  TempDir folder;
  ASSERT_EQ(RunMany(folder, "whole").exit_code, 0);
  // The shards run out of order, 2 before 1, so the merge cannot depend on the order in which
  // shards were written.
  for (const char* shard : {"2/3", "1/3", "3/3"}) {
    const Outcome outcome = RunMany(folder, "parts", {"--shard", shard});
    ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  }
  const Outcome merged = Study(folder, {"merge", "parts"});
  ASSERT_EQ(merged.exit_code, 0) << merged.err;
  EXPECT_EQ(ReadFile(folder / "parts/results.csv"), ReadFile(folder / "whole/results.csv"));
  const nlohmann::json record = Record(folder / "parts/study.json");
  EXPECT_EQ(record["complete"], true);
  // The merged record carries a null shard, like an unsharded study.
  EXPECT_TRUE(record["shard"].is_null());
  EXPECT_EQ(record["trials"], 250 * 1500);
}

// A study whose response threshold is known only within 85 to 120 dB: each of its two pinger
// spacings runs the same 6 draws, on one thread, two, or in shards, with the same rows; a
// resume under a changed table is refused.
TEST(ZelmoraStudy, RunsDrawsOfUncertainParametersTheSameOnAnyThreadsAndShards) {
  // Runs a study with one uncertain parameter on one thread, on two, and as two shards. It checks
  // the draws in the rows, plans from them, and then refuses a resume under a changed study file.
  TempDir folder;
  // Two spacings × 6 draws = 12 combinations. Net length and soak hours are fixed, so the spacings
  // and the draws are the only varying values.
  const std::string file = R"(seed = 11
net_length = 700
soak_hours = 2
pinger_spacing = [100, 350]
trials = 400
[uncertain]
draws = 6
response_level50 = { distribution = "uniform", low = 85, high = 120 }
)";
  WriteFile(folder / "u.toml", file);
  const Outcome one = Study(folder, {"run", "u.toml", "--out", "one", "--threads", "1"});
  ASSERT_EQ(one.exit_code, 0) << one.err;
  ASSERT_EQ(Study(folder, {"run", "u.toml", "--out", "two", "--threads", "2"}).exit_code, 0);
  // Shard 2 runs before shard 1, into the same folder parts.
  for (const char* shard : {"2/2", "1/2"})
    ASSERT_EQ(Study(folder, {"run", "u.toml", "--out", "parts", "--shard", shard}).exit_code, 0);
  ASSERT_EQ(Study(folder, {"merge", "parts"}).exit_code, 0);
  const std::string results = ReadFile(folder / "one/results.csv");
  EXPECT_EQ(ReadFile(folder / "two/results.csv"), results);
  EXPECT_EQ(ReadFile(folder / "parts/results.csv"), results);

  // Each row's drawn level in its own column; the draws vary fastest, the same for both
  // spacings, one in each sixth of 85 … 120.
  std::vector<std::vector<std::string>> rows;
  std::stringstream lines(results);
  std::string line;
  // The first line is the header; the lambda below finds columns by name in it.
  std::getline(lines, line);
  const std::vector<std::string> header = Fields(line);
  // Returns the index of name in the header; the lookups below use columns that the results file
  // is expected to have.
  const auto column = [&header](const char* name) {
    return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  while (std::getline(lines, line)) rows.push_back(Fields(line));
  ASSERT_EQ(rows.size(), 12u);
  std::vector<int> sixths(6);
  // Rows 0 to 5 hold spacing 100 and rows 6 to 11 hold spacing 350. Row draw and row draw + 6
  // carry the same drawn level, so the draws vary fastest and repeat for each spacing.
  for (size_t draw = 0; draw < 6; ++draw) {
    const std::string& level = rows[draw][column("response_level50_db")];
    EXPECT_EQ(rows[draw + 6][column("response_level50_db")], level);
    EXPECT_EQ(rows[draw][column("pinger_spacing_m")], "100");
    EXPECT_EQ(rows[draw + 6][column("pinger_spacing_m")], "350");
    const double value = std::stod(level);
    ASSERT_TRUE(value > 85 && value < 120) << level;
    // Maps a level in 85 to 120 to its sixth. For example, 100 gives (100 − 85) / 35 × 6 ≈ 2.57,
    // which is sixth 2. A level below 120 keeps the index at 5 or under.
    ++sixths[static_cast<size_t>((value - 85) / 35 * 6)];
  }
  EXPECT_EQ(sixths, std::vector<int>(6, 1));
  const nlohmann::json record = Record(folder / "one/study.json");
  // The record counts every draw as a combination: 2 × 6 = 12.
  EXPECT_EQ(record["combinations"], 12);
  EXPECT_EQ(record["study"]["uncertain"]["draws"], 6);
  EXPECT_EQ(record["study"]["uncertain"]["response_level50"]["distribution"], "uniform");

  // A plan on it takes each spacing's six draws as one point, with its reduction from them (an
  // assurance of 0.5: 400 animals leave the reduction wide, and 0.8 needs thousands of soaks).
  const Outcome planned =
      Study(folder, {"plan", "one/results.csv", "--density", "1", "--reduction-source", "study",
                     "--assurance", "0.5", "--out", "plan"});
  ASSERT_EQ(planned.exit_code, 0) << planned.err;
  // The same header-then-rows reading as above, applied to the plan's own columns.
  std::stringstream plan(ReadFile(folder / "plan/plan.csv"));
  std::getline(plan, line);
  const std::vector<std::string> plan_header = Fields(line);
  const auto plan_column = [&plan_header](const char* name) {
    return static_cast<size_t>(std::find(plan_header.begin(), plan_header.end(), name) -
                               plan_header.begin());
  };
  std::vector<std::string> points;
  while (std::getline(plan, line)) {
    const std::vector<std::string> fields = Fields(line);
    // Each planned point is named by a combination number. Each plan row must carry 6 draws and
    // name response_level50_db as its uncertain parameter.
    points.push_back(fields[plan_column("combination")]);
    EXPECT_EQ(fields[plan_column("draws")], "6");
    EXPECT_EQ(fields[plan_column("uncertain_parameters")], "response_level50_db");
  }
  // Points "1" and "7" are the first combinations of each spacing's six draws, numbered from 1:
  // combinations 1 to 6 hold spacing 100 and 7 to 12 hold spacing 350.
  EXPECT_EQ(points, (std::vector<std::string>{"1", "7"}));

  std::string changed = file;
  // Replaces the 10 characters of "high = 120" with "high = 110", which narrows the drawn range
  // and so makes a different study.
  changed.replace(changed.find("high = 120"), 10, "high = 110");
  WriteFile(folder / "u.toml", changed);
  // Resuming "one" with the changed file must be refused with exit 2 rather than mixing rows of
  // two tables.
  const Outcome resumed = Study(folder, {"run", "u.toml", "--out", "one", "--resume"});
  EXPECT_EQ(resumed.exit_code, 2);
  EXPECT_NE(resumed.err.find("a different study or seed"), std::string::npos) << resumed.err;
}

// A merge of shards that are missing or of different seeds fails with exit 2, and no merged
// results.csv is written.
TEST(ZelmoraStudy, MergeRefusesShardsThatDoNotMakeOneStudy) {
  TempDir folder;
  // Two soak hours make two combinations, split into two shards in the folder parts.
  const Args small = {"run", "--soak-hours", "1,2", "--trials", "100", "--out", "parts"};
  ASSERT_EQ(Study(folder, Concat(small, {"--shard", "1/2", "--seed", "1"})).exit_code, 0);
  // Only shard 1 of 2 exists, so the merge names the missing shard with exit 2.
  const Outcome missing = Study(folder, {"merge", "parts"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err, "zelmora-study: shard 2-of-2 is missing\n");
  // A shard of another seed is refused beside them; copied in, the merge refuses it.
  EXPECT_EQ(Study(folder, Concat(small, {"--shard", "2/2", "--seed", "2"})).exit_code, 2);
  // The seed-2 shard is run in its own folder, then copied in under the names shown below.
  ASSERT_EQ(Study(folder, {"run", "--soak-hours", "1,2", "--trials", "100", "--out", "other",
                           "--shard", "2/2", "--seed", "2"})
                .exit_code,
            0);
  // Shards are kept per shard as study.shard-K-of-N.json and results.shard-K-of-N.csv; copying
  // them makes parts hold shards of seeds 1 and 2.
  for (const char* name : {"study.shard-2-of-2.json", "results.shard-2-of-2.csv"})
    std::filesystem::copy_file(folder / "other" / name, folder / "parts" / name);
  const Outcome mixed = Study(folder, {"merge", "parts"});
  EXPECT_EQ(mixed.exit_code, 2);
  EXPECT_EQ(mixed.err,
            "zelmora-study: shard 2-of-2 is of a different study or seed than shard 1-of-2\n");
  // A refused merge writes no results.csv.
  EXPECT_FALSE(std::filesystem::exists(folder / "parts/results.csv"));
}

// A study file with a [plan] table runs the study and then the plan in one command. A [plan] that
// cannot be made is refused before any trial.
TEST(ZelmoraStudy, PlansTheTrialAStudyFileNamesOnceTheStudyIsComplete) {
  TempDir folder;
  // No --out is given; the files go to a folder named after the study file, planned.
  WriteFile(folder / "planned.toml",
            "net_length = [1000, 2500]\nsoak_hours = 2\ntrials = 2000\n"
            "[plan]\ndensity = [0.5, 1]\nreduction = 0.5\nsimulations = 200\n");
  const Outcome planned = Study(folder, {"run", "planned.toml"});
  ASSERT_EQ(planned.exit_code, 0) << planned.err;
  const std::string plan = ReadFile(folder / "planned/plan.csv");
  EXPECT_EQ(plan.rfind("combination,algorithm,", 0), 0u) << plan;
  // One header line plus 2 combinations × 2 densities = 5 newlines.
  EXPECT_EQ(std::count(plan.begin(), plan.end(), '\n'), 1 + 2 * 2);  // combinations × densities
  EXPECT_TRUE(std::filesystem::exists(folder / "planned/caught_percent_vs_net_length_m.svg"));
  EXPECT_TRUE(std::filesystem::exists(folder / "planned/expected_catch_vs_density.png"));
  EXPECT_EQ(Record(folder / "planned/study.json")["study"]["plan"]["density"],
            (std::vector<std::string>{"0.5", "1"}));

  // Planning that cannot be made is refused before the study runs.
  WriteFile(folder / "unplannable.toml", "trials = 100\n[plan]\ndensity = -1\n");
  // The density check happens before the study folder is made, so no unplannable folder exists
  // afterwards.
  const Outcome refused = Study(folder, {"run", "unplannable.toml"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err,
            "zelmora-study: unplannable.toml: [plan] density must be more than 0 animals per km² "
            "(got -1)\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "unplannable"));
}

// As the plan command does: a folder that cannot be made is a failure of the run, not bad input.
TEST(ZelmoraStudy, ReportsAFolderItCannotMakeAsAFailure) {
  // A file named taken sits where the output's parent folder would be, so the folder taken/study
  // cannot be made.
  TempDir folder;
  WriteFile(folder / "taken", "a file, not a folder");
  const Outcome outcome = Study(folder, {"run", "--trials", "10", "--out", "taken/study"});
  // Exit 1, a failure of the run, as opposed to 2, the refusals of bad input elsewhere.
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err.rfind("zelmora-study: taken/study: ", 0), 0u) << outcome.err;
  // The file that blocked the folder keeps its bytes.
  EXPECT_EQ(ReadFile(folder / "taken"), "a file, not a folder");
}

// A pilot that catches nothing (a 100 m net over 100 animals) writes its row with the interval
// from exactly 0, and the plan reads it back.
TEST(ZelmoraStudy, ARowThatCaughtNothingIsWrittenAndPlanned) {
  // A 100 m net and 100 trials in one block of 100, the case the comment above describes as
  // catching nothing.
  TempDir folder;
  const Outcome run = Study(folder, {"run", "--net-length", "100", "--soak-hours", "24", "--trials",
                                     "100", "--block", "100", "--out", "pilot"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Pins the digits written for the zero-catch row, including its upper bound as written. A change
  // in number formatting or in how the interval is worked out changes this match.
  EXPECT_NE(ReadFile(folder / "pilot/results.csv").find(",100,0,0,0,3.699349820698568,0,0,"),
            std::string::npos);
  // --simulations 0 is accepted, and the plan still reads the zero row and writes plan.csv.
  const Outcome plan = Study(folder, {"plan", "pilot/results.csv", "--density", "1",
                                      "--simulations", "0", "--out", "plan"});
  EXPECT_EQ(plan.exit_code, 0) << plan.err;
  EXPECT_TRUE(std::filesystem::exists(folder / "plan/plan.csv"));
}

// Each bad input is refused with exit 2 and exactly its message, and no output folder is made.
// Missing, unknown and folder-valued inputs are checked the same way.
TEST(ZelmoraStudy, RefusesBadInputWithItsReasonAndWritesNothing) {
  TempDir folder;
  WriteFile(folder / "typo.toml", "trials = 100\nnet_lenght = 1000\n");
  // The literal is split because \x escapes take every following hex digit: "e" and "d" would
  // otherwise join the escape.
  WriteFile(folder / "accent.toml",
            "sp\xc3\xa9"
            "ed = 1\n");
  WriteFile(folder / "nan.toml", "half_width = nan\n");
  WriteFile(folder / "grid.toml", "risk = -1\n");
  // A named pipe would block a reader that opened it as a file, so the program must recognise it
  // before reading.
  ASSERT_EQ(::mkfifo((folder / "pipe.toml").c_str(), 0600), 0);
  // Each case pairs the arguments placed after "run" with the exact message expected after the
  // program's prefix.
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
      {{"typo.toml"},
       "typo.toml:2: key 'net_lenght': not a key of a study file; did you mean 'net_length'?"},
      {{"--net-lenght", "1000"},
       "--net-lenght: not an option of run; did you mean '--net-length'?"},
      {{"accent.toml"},
       "accent.toml:1: a character outside ASCII outside a string; a key is written in ASCII "
       "letters, digits, '_' and '-'"},
      {{"nan.toml"}, "nan.toml: a precision target is a finite number"},
      {{"pipe.toml"}, "pipe.toml: a named pipe, not a file"},
      {{"/dev/zero"}, "/dev/zero: a device, not a file"},
      {{"--trials", "9223372036854775807", "--net-length", "1000,2000"},
       "trials: at most 1000000000000"},
      {{"--speed", "1e5000"}, "--speed: '1e5000' lies beyond the range of numbers"},
      {{"--half-width", "inf"}, "--half-width: 'inf' is not a number"},
      {{"--half-width", "0"}, "--half-width: a precision target is more than 0, not 0"},
      {{"--relative-half-width", "-0.1"},
       "--relative-half-width: a precision target is more than 0, not -0.1"},
      {{"--risk", "-1"}, "risk '-1': 0 or more in a study"},
      {{"--safe", "-1"}, "safe '-1': 0 or more in a study"},
      {{"--turn-percent", "-5"}, "turn_percent '-5': 0 or more in a study"},
      {{"grid.toml"}, "grid.toml: risk '-1': 0 or more in a study"},
      {{"--pinger-spacing", "-100"},
       "--pinger-spacing: '-100' lies outside its range: above 0, at most 25000"},
      {{"--pinger-spacing", "100", "--pinger-failure", "1.5"},
       "--pinger-failure: '1.5' lies outside its range: 0 to 1"},
      {{"--pinger-positions", "0,100,3000"},
       "pinger_positions '0,100,3000': a pinger beyond the net's 2500 m (combination 1 (ahead, "
       "speed 1 m/s, turn interval 60 s, risk 4, safe 1, net 2500 m, soak 960 min))"},
      {{"--pinger-spacing", "100", "--response-width", "0"},
       "--response-width: '0' lies outside its range: above 0, at most 100"},
      {{"--pinger-spacing", "100", "--source-level", "nan"},
       "--source-level: 'nan' is not a number"},
      {{"--source-level", "145"},
       "source_level: pingers need a layout: give pinger_spacing or pinger_positions"},
  };
  // Each case runs as run, the case's arguments, then --out out. The grid case shows a derived
  // count: 100:25000:1 gives 24901 net lengths and 1:100:1 gives 100 soak hours, which is 2490100
  // combinations.
  for (const auto& c : cases) {
    const Outcome refused = Study(folder, Concat(Concat({"run"}, c.args), {"--out", "out"}));
    EXPECT_EQ(refused.exit_code, 2) << c.message;
    EXPECT_EQ(refused.err, "zelmora-study: " + c.message + "\n");
    // The out folder is never made, so each refusal comes before anything is written.
    EXPECT_FALSE(std::filesystem::exists(folder / "out")) << c.message;
  }
  // An unknown option is refused with exit 2; its message is not pinned here.
  EXPECT_EQ(Study(folder, {"run", "--colour", "red"}).exit_code, 2);
  const Outcome none = Study(folder, {});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_EQ(none.err, "zelmora-study: a subcommand is required: run, merge or plan (see --help)\n");
  std::filesystem::create_directory(folder / "w");
  // plan given a folder where it wants a results file is bad input, with exit 2.
  const Outcome plan_folder = Study(folder, {"plan", "w", "--density", "1"});
  EXPECT_EQ(plan_folder.exit_code, 2);
  EXPECT_EQ(plan_folder.err, "zelmora-study plan: w: a folder, not a file.\n");
  // Help goes to standard output with exit 0. The two lines checked pin the range syntax, the
  // net-length default and the source-level text.
  const Outcome help = Study(folder, {"run", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("from:to:step [default: 2500]"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("pinger source level, dB re 1 µPa rms at 1 m (0 to 300) [default: 132]"),
            std::string::npos)
      << help.out;
}

// With pingers every 100 m the control's columns are the study's without them; the reduction
// and its interval, the share that responded and the presence by distance are written.
TEST(ZelmoraStudy, SwimsATreatmentArmWithPingers) {
  // Runs the same study without pingers and with them. The fields before the pinger columns must
  // be identical, and only the pinger run records presence and writes its chart.
  TempDir folder;
  // Both arms share the settings and two threads; only the pinger options differ.
  const Args study = {"run", "--soak-hours", "2", "--trials", "3000", "--threads", "2"};
  ASSERT_EQ(Study(folder, Concat(study, {"--out", "silent"})).exit_code, 0);
  const Outcome pingers =
      Study(folder, Concat(study, {"--out", "pingers", "--pinger-spacing", "100", "--source-level",
                                   "145", "--response-level50", "100"}));
  ASSERT_EQ(pingers.exit_code, 0) << pingers.err;
  EXPECT_NE(pingers.err.find("; with pingers "), std::string::npos) << pingers.err;
  EXPECT_NE(pingers.err.find(", reduction "), std::string::npos) << pingers.err;
  const std::string silent = ReadFile(folder / "silent/results.csv");
  const std::string with = ReadFile(folder / "pingers/results.csv");
  // Skips the header line, then takes the first row up to and including its 23rd comma.
  const auto control = [](const std::string& text) {  // the row up to the pingers' columns
    const std::string row = text.substr(text.find('\n') + 1);
    size_t at = 0;
    for (int field = 0; field < 23; ++field) at = row.find(',', at) + 1;
    return row.substr(0, at);
  };
  EXPECT_EQ(control(with), control(silent));
  // The silent run's last row ends in 23 empty fields, so its pinger columns are written but left
  // blank.
  EXPECT_EQ(silent.substr(silent.size() - 24), std::string(23, ',') + "\n");
  const nlohmann::json record = Record(folder / "pingers/study.json");
  EXPECT_EQ(record.at("format"), 3);
  EXPECT_EQ(record.at("presence").at("combinations").size(), 1u);
  // The presence record holds one combination and 12 distance bands.
  EXPECT_EQ(record.at("presence").at("distance_bands_m").size(), 12u);
  EXPECT_TRUE(std::filesystem::exists(folder / "pingers/presence_vs_distance.png"));
  EXPECT_FALSE(Record(folder / "silent/study.json").contains("presence"));
}

// Every file under folder, by its path from there, with its bytes.
std::map<std::string, std::string> Tree(const std::filesystem::path& folder) {
  // Walks folder recursively and keeps files only, keyed by path relative to folder. The std::map
  // keeps keys sorted, so results come in name order.
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_directory())
      tree[std::filesystem::relative(entry.path(), folder).string()] = ReadFile(entry.path());
  }
  return tree;
}

// The files that only an unfinished save or a held folder leave: none may outlive a command.
std::vector<std::string> Leftovers(const std::filesystem::path& folder) {
  // Collects every file under folder named .zelmora-*.tmp or *.lock, in sorted order; an empty
  // list means nothing of that kind was left.
  std::vector<std::string> left;
  for (const auto& [name, bytes] : Tree(folder)) {
    const std::string file = std::filesystem::path(name).filename().string();
    if ((file.starts_with(".zelmora-") && file.ends_with(".tmp")) || file.ends_with(".lock"))
      left.push_back(name);
  }
  return left;
}

// text with the first `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Changes only the first match. A missing `from` records a non-fatal failure and returns the
  // text unchanged.
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A small complete study in folder/name: two net lengths, charts.
const Args kSmall = {"run", "--net-length", "1000,2000", "--soak-hours", "2", "--trials", "50"};

// What a hostile but realistic user does to a folder, and what must come of it: the command's
// exit status and words, the user's files byte for byte as they were, no temporary file and no
// lock left behind. Each case is a fault that was found, and is named by it.
TEST(ZelmoraStudy, HostileCasesLeaveEveryFileOfTheUsersAsItWas) {
  // Each case gives the commands that set up the folder, the user's change to it, and the command
  // tested. Each case also lists what must be said, which files must keep their bytes and which
  // must not exist.
  const struct {
    const char* fault;
    std::vector<Args> before;                     // commands that make the folder
    std::function<void(const TempDir&)> prepare;  // what the user then does
    Args command;
    int exit_code;
    std::vector<std::string> said;  // on standard output or error
    std::vector<std::string> kept;  // byte for byte, as prepared
    std::vector<std::string> gone;  // not there after the command
  } cases[] = {
      {"a plain run deleted the user's copies named like a study's files",
       {},
       [](const TempDir& dir) {
         // Files whose names begin with a study's file names but are not its files.
         std::filesystem::create_directory(dir / "d");
         WriteFile(dir / "d/results.csv.backup", "mine\n");
         WriteFile(dir / "d/study.json.before", "old\n");
         WriteFile(dir / "d/results.csv.Xy12Zq", "a name like an old temporary's\n");
       },
       {"run", "--trials", "200", "--out", "d"},
       0,
       {"Finished: 1 of 1 combinations"},
       {"d/results.csv.backup", "d/study.json.before", "d/results.csv.Xy12Zq"},
       {}},
      {"a resume deleted the copy the user made before it",
       {Concat(kSmall, {"--out", "d"})},
       [](const TempDir& dir) {
         // The backup has the same bytes as results.csv, so a name-only check would not tell it
         // from the study's own file.
         WriteFile(dir / "d/results.csv.backup", ReadFile(dir / "d/results.csv"));
       },
       {"run", "--resume", "--out", "d"},
       0,
       {"The study did not change: its charts and plan in d are as they were"},
       {"d/results.csv.backup", "d/results.csv", "d/catch_area_vs_net_length_m.png"},
       {}},
      {"plan replaced the user's plan and deleted their charts",
       {Concat(kSmall, {"--out", "s"})},
       [](const TempDir& dir) {
         // A plan folder filled with a user's own files, named as a plan's files would be.
         std::filesystem::create_directory(dir / "d");
         WriteFile(dir / "d/plan.csv", "my own plan, 3 weeks of work\n");
         WriteFile(dir / "d/plan.json", "{\"mine\": true}\n");
         WriteFile(dir / "d/power_vs_soaks_2025_trial.png", "\x89PNG\r\n\x1a\n");
         WriteFile(dir / "d/soaks_vs_reduction_draft.svg", "<svg/>\n");
       },
       {"plan", "s/results.csv", "--density", "1", "--out", "d", "--overwrite"},
       2,
       {"zelmora-study plan: d: holds files named as a plan's files that no plan or study here "
        "wrote (plan.csv, plan.json, power_vs_soaks_2025_trial.png and "
        "soaks_vs_reduction_draft.svg); move or rename them, or write a plan's files "
        "elsewhere.\n"},
       {"d/plan.csv", "d/plan.json", "d/power_vs_soaks_2025_trial.png",
        "d/soaks_vs_reduction_draft.svg"},
       {}},
      {"a merge run again deleted the plan made beside it",
       {Concat(kSmall, {"--out", "d", "--shard", "1/2"}),
        Concat(kSmall, {"--out", "d", "--shard", "2/2"}),
        {"merge", "d"},
        {"plan", "d/results.csv", "--density", "1"}},
       [](const TempDir&) {},
       {"merge", "d"},
       0,
       {"results in d/results.csv (as they were)", "The study did not change"},
       {"d/plan.csv", "d/plan.json", "d/results.csv", "d/study.json",
        "d/expected_catch_vs_density.png"},
       {}},
      {"--overwrite deleted the user's files by their names",
       {},
       [](const TempDir& dir) {
         // Files named as a study's, but with contents no study wrote, in a folder with no
         // study.json.
         std::filesystem::create_directory(dir / "d");
         WriteFile(dir / "d/results.csv", "Risk,Safe\n4,1\n");
         WriteFile(dir / "d/plan.csv", "my plan\n");
         WriteFile(dir / "d/catch_area_vs_mine.png", "\x89PNG\r\n\x1a\n");
         WriteFile(dir / "d/results.csv.backup", "a copy\n");
       },
       Concat(kSmall, {"--out", "d", "--overwrite"}),
       2,
       {"zelmora-study: d: holds files named as a study's that no study here wrote "
        "(catch_area_vs_mine.png, plan.csv and results.csv); move or rename them, or write the "
        "study elsewhere\n"},
       {"d/results.csv", "d/plan.csv", "d/catch_area_vs_mine.png", "d/results.csv.backup"},
       {"d/study.json"}},
      {"a resume mixed the rows of two seeds after study.json's seed was edited",
       {Concat(kSmall, {"--out", "d", "--seed", "1"})},
       [](const TempDir& dir) {
         // Each Replaced call changes only the first match, so the two calls change the first two
         // "seed": 1 in the record.
         WriteFile(dir / "d/study.json",
                   Replaced(Replaced(ReadFile(dir / "d/study.json"), "\"seed\": 1", "\"seed\": 2"),
                            "\"seed\": 1", "\"seed\": 2"));
       },
       {"run", "--resume", "--out", "d"},
       2,
       {"d/results.csv: the row of combination 1 is of another study or seed"},
       {"d/results.csv", "d/study.json"},
       {}},
      {"plan took a row whose caught was edited",
       {Concat(kSmall, {"--out", "d"})},
       [](const TempDir& dir) {
         // Finds combination 1's row and the first ",50," in it, the trials of kSmall. The field
         // after that one is replaced with 49, so caught no longer agrees with the row's
         // caught_percent.
         const std::string results = ReadFile(dir / "d/results.csv");
         const size_t row = results.find("\n1,") + 1;
         const size_t trials = results.find(",50,", row) + 4;
         const size_t caught_end = results.find(',', trials);
         WriteFile(dir / "d/results.csv",
                   results.substr(0, trials) + "49" + results.substr(caught_end));
       },
       {"plan", "d/results.csv", "--density", "1", "--out", "p"},
       2,
       {"d/results.csv line 2: caught_percent \""},
       {"d/results.csv"},
       {"p"}},
      {"plan took a stopped study whose study.json was gone for a complete one",
       {Concat(kSmall, {"--out", "d"})},
       [](const TempDir& dir) { std::filesystem::remove(dir / "d/study.json"); },
       {"plan", "d/results.csv", "--density", "1", "--out", "p"},
       2,
       {"no d/study.json beside the results says whether the study is complete",
        "--allow-incomplete"},
       {"d/results.csv"},
       {"p"}},
      {"plan took a study.json of -5 trials",
       {Concat(kSmall, {"--out", "d"})},
       [](const TempDir& dir) {
         // kSmall records 2 combinations × 50 trials = 100, so "\"trials\": 100," is what is
         // replaced.
         WriteFile(dir / "d/study.json",
                   Replaced(ReadFile(dir / "d/study.json"), "\"trials\": 100,", "\"trials\": -5,"));
       },
       {"plan", "d/results.csv", "--density", "1", "--out", "p"},
       2,
       {"d/study.json: not a study record of zelmora-study (trials is -5, less than 0)"},
       {"d/study.json"},
       {"p"}},
      {"a spreadsheet's save of results.csv was not a results file",
       {Concat(kSmall, {"--out", "d"})},
       [](const TempDir& dir) {
         // A byte order mark in front and every line ending turned into CR LF; the plan must still
         // read the file and succeed.
         std::string saved = "\xEF\xBB\xBF", original = ReadFile(dir / "d/results.csv");
         for (const char c : original) saved += c == '\n' ? std::string("\r\n") : std::string(1, c);
         WriteFile(dir / "d/results.csv", saved);
       },
       {"plan", "d/results.csv", "--density", "1", "--out", "p"},
       0,
       {"wrote plan.csv, plan.json and "},
       {"d/results.csv"},
       {}},
      {"a study file with a byte order mark was refused",
       {},
       [](const TempDir& dir) { WriteFile(dir / "s.toml", "\xEF\xBB\xBFtrials = 20\n"); },
       {"run", "s.toml", "--out", "o"},
       0,
       {"Finished: 1 of 1 combinations, 20 trials"},
       {"s.toml"},
       {}},
      {"a symbolic link as the lock gave \"Invalid filename\"",
       {},
       [](const TempDir& dir) {
         // The lock name is a symbolic link to a file outside d; the run must refuse it, leave the
         // target's bytes alone and write no study.json.
         std::filesystem::create_directory(dir / "d");
         WriteFile(dir / "target", "kept\n");
         std::filesystem::create_symlink(dir / "target", dir / "d/.zelmora.lock");
       },
       {"run", "--trials", "10", "--out", "d"},
       1,
       {"zelmora-study: d/.zelmora.lock: a symbolic link, which is not followed.\n"},
       {"target"},
       {"d/study.json"}},
      {"--out \"\" gave \"I/O error 1022\"",
       {},
       [](const TempDir&) {},
       {"run", "--trials", "10", "--out", ""},
       2,
       {"zelmora-study: --out: an empty name; name the folder for the study\n"},
       {},
       {}},
      {"--out \"\" of a plan gave \"I/O error 1022\"",
       {},
       [](const TempDir&) {},
       {"plan", "--control-rate", "0.1", "--out", ""},
       2,
       {"zelmora-study plan: --out: an empty name; name the folder for the plan.\n"},
       {},
       {}},
      {"a precision target that max_trials stopped short of was plain success",
       {},
       [](const TempDir&) {},
       {"run", "--soak-hours", "2", "--half-width", "0.01", "--max-trials", "100", "--block", "50",
        "--out", "o"},
       0,
       {"1 of its combinations ran their most trials (max_trials 100) without meeting the "
        "precision target"},
       {},
       {}},
  };
  // Each case gets a fresh TempDir. An ASSERT failing in a before-command ends the whole test, so
  // later cases do not run.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDir dir;
    for (const Args& before : c.before) ASSERT_EQ(Study(dir, before).exit_code, 0);
    // The kept files are read after prepare, so "kept" means as the user left them, not as the
    // before-commands wrote them.
    c.prepare(dir);
    std::map<std::string, std::string> kept;
    for (const std::string& name : c.kept) kept[name] = ReadFile(dir / name);
    const Outcome outcome = Study(dir, c.command);
    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.err;
    // Each expected phrase may be on either stream, so the two are searched together.
    for (const std::string& said : c.said)
      EXPECT_NE((outcome.out + outcome.err).find(said), std::string::npos)
          << outcome.out << outcome.err;
    for (const auto& [name, bytes] : kept) EXPECT_EQ(ReadFile(dir / name), bytes) << name;
    for (const std::string& name : c.gone) EXPECT_FALSE(std::filesystem::exists(dir / name));
    // In every case, whatever its exit code, no temporary or lock file may remain anywhere under
    // the folder.
    EXPECT_EQ(Leftovers(dir.Path()), std::vector<std::string>{});
  }
}

// Every phase hears a stop signal: a run whose block is months long, a precision target under
// a block of every trial, a count that means years (which the run says before it starts); the
// process ends with its status, its files whole and nothing of an unfinished save left.
TEST(ZelmoraStudy, EveryPhaseHearsAStopSignal) {
  // Three runs, each of which would take far longer than the test if not stopped, each with a
  // different stop signal and a message to wait for first.
  const struct {
    const char* what;
    Args command;
    int signal;
    std::string said_first;  // waited for on standard error before the signal
  } cases[] = {
      {"a block of 10^12 trials",
       {"run", "--trials", "1000000000000", "--block", "1000000000000", "--out", "o"},
       SIGINT,
       "this run swims 1e+12 animals"},
      {"a precision target under one block",
       {"run", "--half-width", "0.0001", "--max-trials", "1000000000000", "--block",
        "1000000000000", "--out", "o"},
       SIGTERM,
       "this run swims up to 1e+12 animals"},
      {"a study of years",
       {"run", "--net-length", "100:25000:100", "--trials", "1000000000000", "--out", "o"},
       SIGHUP,
       "years on"},
  };
  // Each case gets a fresh folder and child. The signal is sent only after the awaited message and
  // study.json both exist, so the record can be checked afterwards.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const pid_t child = testing::StartProgram(ZELMORA_STUDY_BINARY, dir, c.command);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The 30-second deadline keeps the loop from hanging if the message never comes.
    while ((ReadFile(dir / "stderr.txt").find(c.said_first) == std::string::npos ||
            !std::filesystem::exists(dir / "o/study.json")) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The extra 200 ms puts the signal inside the running block rather than before trials begin.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well inside the block
    // Time is measured from the signal, not from the start of the run.
    const auto signalled = std::chrono::steady_clock::now();
    kill(child, c.signal);
    const Outcome stopped = testing::FinishProgram(dir, child);
    // Within a second by design; a deaf process would run for months, so a loaded machine's
    // delays cannot be mistaken for deafness.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    // Ten seconds leaves room for a slow machine while staying far below the run's own length.
    EXPECT_LT(seconds, 10) << "stopped " << seconds << " s after the signal";
    EXPECT_EQ(stopped.exit_code, 130) << stopped.err;
    EXPECT_NE(stopped.err.find(c.said_first), std::string::npos) << stopped.err;
    // Every case leaves an incomplete record behind, and no temporary or lock file.
    EXPECT_EQ(Record(dir / "o/study.json")["complete"], false);
    EXPECT_EQ(Leftovers(dir.Path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace zelmora
