#include "study/study_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "common/expect_failure.h"
#include "common/expect_input_error.h"
#include "study/results_schema.h"
#include "study/study_record.h"
#include "support/memory_file_system.h"

namespace zelmora {
namespace {

using std::chrono::hours;

// Eight cheap combinations: two-hour soaks over four net lengths and two turn percentages.
StudyDefinition Small(uint64_t seed = 3) {
  StudyDefinition d;
  d.seed = seed;
  d.ValuesOf(StudyParameter::kSoakHours) = {"2"};
  d.ValuesOf(StudyParameter::kNetLength) = {"1000", "2500", "5000", "10000"};
  d.ValuesOf(StudyParameter::kTurnPercent) = {"0", "30"};
  d.budget.trials = 600;
  d.budget.block = 200;
  return d;
}

class StudySessionTest : public ::testing::Test {
 protected:
  // Runs a session to its end: its ending.
  StudyRunEnding RunToEnd(StudySession session, const StudyEvents& events = {}) {
    return session.Run(2, events, hours(1));
  }

  std::string Text(const std::filesystem::path& path) { return files_.Read(path).value_or("-"); }

  // Runs the study into folder and stops it after six blocks: the first two combinations,
  // whatever the timing (a worker asks once before each block it takes, and every ask under a
  // fixed count hands one out, in combination order).
  void RunAndStopEarly(const std::filesystem::path& folder) {
    std::atomic<int> asked = 0;
    StudyEvents events;
    events.stop_requested = [&] { return ++asked > 6; };
    EXPECT_EQ(RunToEnd(StudySession(files_, folder, Small(), std::nullopt), events),
              StudyRunEnding::kStopped);
  }

  // The whole study run without interruption into "whole": its results.csv.
  std::string Uninterrupted(const StudyDefinition& d) {
    EXPECT_EQ(RunToEnd(StudySession(files_, "whole", d, std::nullopt)), StudyRunEnding::kComplete);
    return Text("whole/results.csv");
  }

  MemoryFileSystem files_;
};

TEST_F(StudySessionTest, WritesResultsAndRecordAndReportsProgressOnTheCallersThread) {
  const std::thread::id caller = std::this_thread::get_id();
  RunProgress last;
  std::vector<int64_t> done;
  StudyEvents events;
  events.progress = [&](const RunProgress& p) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    last = p;
  };
  events.combination_done = [&](const RunProgress& p, const StudyRow& row) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    done.push_back(row.combination);
    EXPECT_EQ(p.combinations_done, static_cast<int64_t>(done.size()));
  };
  StudySession session(files_, "out", Small(), std::nullopt);
  EXPECT_EQ(session.Run(2, events, hours(1)), StudyRunEnding::kComplete);
  EXPECT_EQ(done.size(), 8u);
  EXPECT_EQ(last.combinations, 8);
  EXPECT_EQ(last.trials_done, 8 * 600);
  EXPECT_EQ(last.trials_expected, 8 * 600);
  const std::map<int64_t, std::string> rows =
      ParseStudyResults(Text("out/results.csv"), "results.csv");
  EXPECT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows.at(1).rfind("1,ahead,1,60,45,0,4,1,1000,2,120,7200,", 0), 0u) << rows.at(1);
  const nlohmann::json record = nlohmann::json::parse(Text("out/study.json"));
  EXPECT_EQ(record["format"], kStudyFormat);
  EXPECT_EQ(record["complete"], true);
  EXPECT_EQ(record["trials"], 8 * 600);
  // One write of each file at the end, none on the way when no checkpoint falls due.
  EXPECT_EQ(files_.WritesTo("out/results.csv"), 1);
  EXPECT_EQ(files_.WritesTo("out/study.json"), 1);
}

TEST_F(StudySessionTest, WritesACheckpointWhenOneIsDue) {
  StudySession session(files_, "out", Small(), std::nullopt);
  EXPECT_EQ(session.Run(2, {}, std::chrono::seconds(0)), StudyRunEnding::kComplete);
  EXPECT_EQ(files_.WritesTo("out/results.csv"), 8 + 1);  // after each combination, and at the end
  EXPECT_EQ(files_.WritesTo("out/study.json"), 8 + 1);
}

TEST_F(StudySessionTest, AStoppedRunResumedEndsWithTheFilesOfAnUninterruptedOne) {
  const std::string whole = Uninterrupted(Small());
  RunAndStopEarly("cut");
  const StudyRecord stopped = ParseStudyRecord(Text("cut/study.json"), "study.json");
  EXPECT_FALSE(stopped.complete);
  EXPECT_EQ(stopped.completed, 2);

  // Resumed with the recorded study, and with the same study given again.
  for (const std::optional<StudyDefinition>& given :
       {std::optional<StudyDefinition>(), {Small()}}) {
    StudySession resumed = StudySession::Resume(files_, "cut", std::nullopt, given);
    EXPECT_EQ(resumed.Run(2, {}, hours(1)), StudyRunEnding::kComplete);
    EXPECT_EQ(Text("cut/results.csv"), whole);
    EXPECT_EQ(resumed.Record().trials, 8 * 600);
  }
}

TEST_F(StudySessionTest, ShardsMergeIntoTheFilesOfAnUnshardedRun) {
  const std::string whole = Uninterrupted(Small());
  for (const int64_t k : {3, 1, 2}) {
    StudySession shard(files_, "parts", Small(), Shard{k, 3});
    EXPECT_EQ(shard.ShareSize(), k < 3 ? 3 : 2);
    EXPECT_EQ(shard.Run(1, {}, hours(1)), StudyRunEnding::kComplete);
  }
  EXPECT_TRUE(files_.Read("parts/results.shard-2-of-3.csv"));
  const MergedStudy merged = MergeStudyShards(files_, "parts");
  EXPECT_EQ(merged.shards, 3);
  EXPECT_EQ(merged.record.trials, 8 * 600);
  EXPECT_EQ(Text("parts/results.csv"), whole);
  const StudyRecord record = ParseStudyRecord(Text("parts/study.json"), "study.json");
  EXPECT_TRUE(record.complete);
  EXPECT_FALSE(record.shard);
  EXPECT_EQ(record.completed, 8);
}

TEST_F(StudySessionTest, MergeRefusesShardsThatDoNotMakeOneStudyAndWritesNothing) {
  EXPECT_INPUT_ERROR((void)MergeStudyShards(files_, "."),
                     ".: no shard records (study.shard-K-of-N.json)");
  EXPECT_EQ(RunToEnd(StudySession(files_, "parts", Small(1), Shard{1, 2})),
            StudyRunEnding::kComplete);
  EXPECT_INPUT_ERROR((void)MergeStudyShards(files_, "parts"), "shard 2-of-2 is missing");
  EXPECT_EQ(RunToEnd(StudySession(files_, "parts", Small(2), Shard{2, 2})),
            StudyRunEnding::kComplete);
  EXPECT_INPUT_ERROR((void)MergeStudyShards(files_, "parts"),
                     "shard 2-of-2 is of a different study or seed than shard 1-of-2");
  StudyEvents stop_at_once;
  stop_at_once.stop_requested = [] { return true; };
  EXPECT_EQ(RunToEnd(StudySession(files_, "parts", Small(1), Shard{2, 2}), stop_at_once),
            StudyRunEnding::kStopped);
  EXPECT_INPUT_ERROR((void)MergeStudyShards(files_, "parts"),
                     "shard 2-of-2 is not complete; resume it first");
  EXPECT_FALSE(files_.Read("parts/results.csv"));
  EXPECT_FALSE(files_.Read("parts/study.json"));
}

TEST_F(StudySessionTest, ResumeRefusesAnotherStudysFolderAndAFolderWithoutOne) {
  EXPECT_INPUT_ERROR((void)StudySession::Resume(files_, "a", std::nullopt, std::nullopt),
                     "a/study.json: no study to resume");
  EXPECT_EQ(RunToEnd(StudySession(files_, "a", Small(1), std::nullopt)), StudyRunEnding::kComplete);
  const auto before = files_.Files();
  EXPECT_INPUT_ERROR((void)StudySession::Resume(files_, "a", std::nullopt, Small(2)),
                     "a/study.json: a different study or seed; resume it with the study it "
                     "records, or run the new one afresh");
  EXPECT_INPUT_ERROR((void)StudySession::Resume(files_, "a", Shard{1, 2}, std::nullopt),
                     "a/study.shard-1-of-2.json: no study to resume");
  files_.WriteAtomically("a/study.json", "{\"program\": \"zelmora-sweep\"}");
  EXPECT_INPUT_ERROR((void)StudySession::Resume(files_, "a", std::nullopt, std::nullopt),
                     "a/study.json: not a study record of zelmora-study (another program's)");
  files_.WriteAtomically("a/study.json", before.at("a/study.json"));
  files_.WriteAtomically("a/results.csv", "Risk,Safe\n");
  EXPECT_INPUT_ERROR((void)StudySession::Resume(files_, "a", std::nullopt, std::nullopt),
                     "a/results.csv: not a results file of zelmora-study");
  files_.WriteAtomically("a/results.csv", "note," + StudyResultsHeader() + "\n");
  EXPECT_INPUT_ERROR((void)StudySession::Resume(files_, "a", std::nullopt, std::nullopt),
                     "a/results.csv: results of another format; run the study afresh");
}

TEST_F(StudySessionTest, AFailedWriteIsRaisedAndLeavesTheEarlierFilesWhole) {
  RunAndStopEarly("f");
  const auto earlier = files_.Files();

  files_.FailWritesTo("f/results.csv");
  StudySession resumed = StudySession::Resume(files_, "f", std::nullopt, std::nullopt);
  int rows_reported = 0;
  StudyEvents events;
  events.combination_done = [&](const RunProgress&, const StudyRow&) { ++rows_reported; };
  EXPECT_FAILURE((void)resumed.Run(2, events, std::chrono::seconds(0)),
                 "f/results.csv: I/O error 112");
  EXPECT_EQ(files_.Files(), earlier);
  // The first row's checkpoint failed and stopped the run: no row was reported after it.
  EXPECT_EQ(rows_reported, 1);
}

TEST_F(StudySessionTest, ReadsARecordOfTheFormatBeforeFormatsWereCountedAndRefusesANewerOne) {
  EXPECT_EQ(RunToEnd(StudySession(files_, "old", Small(), std::nullopt)),
            StudyRunEnding::kComplete);
  nlohmann::json record = nlohmann::json::parse(Text("old/study.json"));
  record.erase("format");
  files_.WriteAtomically("old/study.json", record.dump(2));
  EXPECT_TRUE(StudySession::Resume(files_, "old", std::nullopt, std::nullopt).Record().trials > 0);
  record["format"] = kStudyFormat + 1;
  files_.WriteAtomically("old/study.json", record.dump(2));
  EXPECT_INPUT_ERROR((void)StudySession::Resume(files_, "old", std::nullopt, std::nullopt),
                     "old/study.json: not a study record of zelmora-study (format 3, newer than "
                     "this program's 2)");
}

}  // namespace
}  // namespace zelmora
