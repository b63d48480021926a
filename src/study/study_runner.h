// Runs a study's combinations on every core: blocks of trials of one combination are the unit
// of work, and every result is the same whatever the number of threads or the order of work.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "study/study_definition.h"
#include "study/study_grid.h"
#include "study/study_row.h"
#include "study/treatment_result.h"

namespace zelmora {

// What a block of trials came to: the animals caught (by the control arm, the net without
// pingers), and for a combination with pingers the treatment arm's tally.
struct BlockOutcome {
  int64_t caught = 0;
  std::optional<TreatmentTally> treatment;
};

// Swims trials first … first + count - 1 of combination c, each from its own TrialStream (with
// pingers also from its TrialStream::ForDeterrent, through both arms, RunPairedTrial). The
// control arm's catches are those of RunTrial on the same streams. Nothing when *abandon, read
// before each trial, was set (so a block of any size ends within a trial of the request).
[[nodiscard]] std::optional<BlockOutcome> RunTrialBlock(const Combination& c, uint64_t study_seed,
                                                        int64_t first, int64_t count,
                                                        const std::atomic<bool>* abandon = nullptr);

// What a run tells its caller, and how the caller asks it to stop.
//
// block_done and combination_done run on the thread that called RunCombinations, one at a
// time, in the order the workers finished, with no lock of the run held (a combination's row at
// once, the blocks before it with it or within a tenth of a second): a handler may take its
// time (write a checkpoint, redraw a window) while the workers go on. A handler that throws
// stops the run: no further event is delivered, and RunCombinations rethrows it once no block
// runs any more.
//
// stop_requested runs with the run's scheduling lock held, on the worker threads between
// blocks, and on the calling thread when no worker has asked for a tenth of a second: it must
// be quick and safe to call from any thread (read an atomic flag).
struct StudyRunEvents {
  // A block of trials finished (counted whether or not its combination will keep it).
  std::function<void(int64_t trials, int64_t caught)> block_done;
  // A combination's result is final.
  std::function<void(const StudyRow& row)> combination_done;
  // True stops the run: the blocks in flight end after their current trial, and are dropped.
  std::function<bool()> stop_requested;
};

enum class StudyRunEnding { kComplete, kStopped };

// The most threads a run starts, whatever is asked.
inline constexpr int kMostThreads = 256;

// The threads worth starting for `combinations` combinations under budget: requested, but no
// more than there are blocks to run and no more than kMostThreads; at least 1.
[[nodiscard]] int UsefulThreads(int requested, int64_t combinations, const TrialBudget& budget);

// Runs the combinations of grid at the given indices with `threads` threads. Each runs blocks of
// plan.block trials in trial order until plan.Satisfied holds after a whole block (a fixed
// count ends with a shorter last block), so its trials and catches depend only on the study
// seed, its parameter values and the plan. Threads may run blocks ahead of a combination's
// stopping point; those are dropped. Combinations whose result is not final when a stop is
// requested are dropped too; so is a block cut short by the stop or by a failure.
//
// Starts UsefulThreads(threads, …) workers; when the system refuses a thread (no memory, a
// process limit), goes on with those it started, and raises a kLimit failure when it could
// start none. Rethrows the first failure raised by a trial or an event handler, once no block
// runs any more.
[[nodiscard]] StudyRunEnding RunCombinations(const StudyGrid& grid, const TrialBudget& budget,
                                             uint64_t study_seed,
                                             const std::vector<int64_t>& indices, int threads,
                                             const StudyRunEvents& events);

}  // namespace zelmora
