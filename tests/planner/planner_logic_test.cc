// The planner's logic that needs no window: time left, the quick-stop block, problem texts.
#include <gtest/gtest.h>

#include "planner/problem_text.h"
#include "planner/quick_stop_block.h"
#include "planner/time_left.h"
#include "support/failure.h"
#include "support/input_error.h"

namespace zelmora::planner {
namespace {

RunProgress Progress(int64_t combinations_done, int64_t combinations, int64_t trials_done,
                     int64_t trials_expected) {
  RunProgress progress;
  progress.combinations_done = combinations_done;
  progress.combinations = combinations;
  progress.trials_done = trials_done;
  progress.trials_expected = trials_expected;
  return progress;
}

TEST(SecondsLeft, ExtrapolatesThisRunsRate) {
  struct Case {
    const char* name;
    RunProgress start, now;
    double elapsed;
    std::optional<double> left;
  };
  const Case cases[] = {
      // 250 of 1000 trials in 10 s: 750 more take 30 s.
      {"by trials", Progress(0, 4, 0, 1000), Progress(1, 4, 250, 1000), 10, 30.0},
      // A resumed run counts only its own trials: 100 done of the 500 it runs in 4 s.
      {"resumed", Progress(2, 4, 0, 500), Progress(2, 4, 100, 500), 4, 16.0},
      // Under a precision target trials are not known: by combinations, kept ones left out.
      {"by combinations", Progress(3, 10, 0, 0), Progress(5, 10, 7000, 0), 6, 15.0},
      {"nothing done yet", Progress(0, 4, 0, 1000), Progress(0, 4, 0, 1000), 3, std::nullopt},
      {"no time yet", Progress(0, 4, 0, 1000), Progress(1, 4, 10, 1000), 0, std::nullopt},
      {"all done", Progress(0, 4, 0, 1000), Progress(4, 4, 1000, 1000), 8, 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(SecondsLeft(c.start, c.now, c.elapsed), c.left) << c.name;
}

TEST(TimeLeftText, SecondsMinutesHours) {
  EXPECT_EQ(TimeLeftText(0.4), "less than 1 s left");
  EXPECT_EQ(TimeLeftText(59.4), "about 59 s left");
  EXPECT_EQ(TimeLeftText(200), "about 3 min 20 s left");
  EXPECT_EQ(TimeLeftText(7500), "about 2 h 5 min left");
}

// The soak's legs: soak hours × 3600 / turn interval (960 for the defaults, 16 h at 60 s).
TEST(QuickStopBlock, KeepsTheLongestTrialsBlockShort) {
  StudyDefinition d;
  EXPECT_EQ(QuickStopBlock(d), 1000);  // 2 000 000 / 960 > 1000: the command line's block
  d.ValuesOf(StudyParameter::kSoakHours) = {"16", "240"};
  d.ValuesOf(StudyParameter::kTurnInterval) = {"60", "2"};
  EXPECT_EQ(QuickStopBlock(d), 4);  // 240 h at 2 s: 432 000 legs
  d.ValuesOf(StudyParameter::kSoakHours) = {"2000"};
  EXPECT_EQ(QuickStopBlock(d), 1);  // 3 600 000 legs: one trial at a time
}

TEST(ProblemText, SaysWhatWentWrongAndWhatToDo) {
  const auto of = [](Work work, auto failure) {
    return ProblemText(work, std::make_exception_ptr(failure));
  };
  EXPECT_EQ(of(Work::kRunStudy, InputError("Soak time: 'x' is not a number")),
            "Soak time: 'x' is not a number.\nCorrect the study's values and run it again.");
  EXPECT_EQ(of(Work::kMakePlan, InputError("at least one density is needed")),
            "at least one density is needed.\nCorrect the plan's values and make it again.");
  EXPECT_EQ(of(Work::kSavePlan, Failure(FailureKind::kIo, "/x/plan.csv: Path not found", 3)),
            "/x/plan.csv: Path not found.\nChoose a folder that you may write in and that has "
            "room, then try again.");
  EXPECT_EQ(of(Work::kRunStudy, Failure(FailureKind::kOverflow, "Overflow")),
            "Overflow.\nA combination cannot be simulated: change its parameter values.");
  EXPECT_EQ(of(Work::kOpenStudy, 42), "An unexpected failure.");
}

}  // namespace
}  // namespace zelmora::planner
