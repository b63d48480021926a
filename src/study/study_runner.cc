#include "study/study_runner.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "model/arena_drawing.h"
#include "model/canvas.h"
#include "model/trial.h"
#include "study/trial_stream.h"
#include "support/real.h"

namespace zelmora {

namespace {

// A study's trials draw nothing and report catches only through their result.
class UndisplayedTrialHost final : public TrialHost {
 public:
  explicit UndisplayedTrialHost(int32_t algorithm) : algorithm_(algorithm) {}
  int32_t SelectedTurnAlgorithm() override { return algorithm_; }
  bool TracksDisplayed() override { return false; }
  void AnimalCaught(int32_t) override {}

 private:
  int32_t algorithm_;
};

// One combination under way: the blocks handed out, and the results of those finished, added
// up in trial order as far as they are contiguous.
struct Running {
  Combination combination;
  int64_t blocks_issued = 0;
  int64_t blocks_counted = 0;  // the contiguous prefix of finished blocks
  int64_t trials = 0;          // of the counted blocks
  int64_t caught = 0;
  std::map<int64_t, int64_t> finished_ahead;  // block → caught, past the prefix
  int in_flight = 0;
  bool final = false;
};

struct Assignment {
  Running* running = nullptr;
  int64_t block = 0;
};

class Scheduler {
 public:
  Scheduler(const StudyGrid& grid, const TrialPlan& plan, uint64_t seed,
            const std::vector<int64_t>& indices, int threads, const StudyRunEvents& events)
      : grid_(grid),
        plan_(plan),
        seed_(seed),
        indices_(indices),
        threads_(threads),
        events_(events) {}

  StudyRunEnding Run() {
    std::vector<std::thread> workers;
    for (int i = 0; i < threads_; ++i) workers.emplace_back([this] { Serve(); });
    for (std::thread& worker : workers) worker.join();
    if (failure_) std::rethrow_exception(failure_);
    return stopped_ ? StudyRunEnding::kStopped : StudyRunEnding::kComplete;
  }

 private:
  void Serve() {
    SetModelFloatingPointEnvironment();
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!stopped_ && events_.stop_requested && events_.stop_requested()) stopped_ = true;
      const std::optional<Assignment> work = stopped_ || failure_ ? std::nullopt : NextAssignment();
      if (!work) {
        // Nothing to hand out and nothing running: every combination is final, or the run is
        // stopping.
        if (in_flight_ == 0) {
          wake_.notify_all();
          return;
        }
        wake_.wait(lock);
        continue;
      }
      ++in_flight_;
      ++work->running->in_flight;
      lock.unlock();
      int64_t caught = 0;
      std::exception_ptr failed;
      const int64_t first = work->block * plan_.block;
      const int64_t count = std::min(plan_.block, plan_.MostTrials() - first);
      try {
        caught = RunTrialBlock(work->running->combination, seed_, first, count);
      } catch (...) {
        failed = std::current_exception();
      }
      lock.lock();
      --in_flight_;
      --work->running->in_flight;
      if (failed && !failure_) failure_ = failed;
      if (!failed) Finished(*work, count, caught);
      Retire();
      wake_.notify_all();
    }
  }

  // The next block to run: the earliest combination with a block left to hand out, a block
  // ahead of a precision target's stopping point only while fewer than `threads` are ahead.
  std::optional<Assignment> NextAssignment() {
    for (Running& r : running_) {
      if (r.final || r.blocks_issued * plan_.block >= plan_.MostTrials()) continue;
      if (plan_.HasPrecisionTarget() && r.blocks_issued - r.blocks_counted >= threads_) continue;
      return Assignment{&r, r.blocks_issued++};
    }
    if (next_index_ >= indices_.size()) return std::nullopt;
    Running& r = running_.emplace_back();
    r.combination = grid_.At(indices_[next_index_++]);
    return Assignment{&r, r.blocks_issued++};
  }

  void Finished(const Assignment& work, int64_t count, int64_t caught) {
    if (events_.block_done) events_.block_done(count, caught);
    Running& r = *work.running;
    if (r.final) return;
    r.finished_ahead[work.block] = caught;
    for (auto next = r.finished_ahead.begin();
         next != r.finished_ahead.end() && next->first == r.blocks_counted;
         next = r.finished_ahead.erase(next)) {
      const int64_t first = r.blocks_counted * plan_.block;
      r.trials += std::min(plan_.block, plan_.MostTrials() - first);
      r.caught += next->second;
      ++r.blocks_counted;
      if (plan_.Satisfied(r.caught, r.trials)) {
        r.final = true;
        const Combination& c = r.combination;
        if (events_.combination_done)
          events_.combination_done({c.index, {c.algorithm, c.params, c.step, r.trials, r.caught}});
        break;
      }
    }
  }

  // Forgets the combinations that are final and have no block in flight.
  void Retire() {
    std::erase_if(running_, [](const Running& r) { return r.final && r.in_flight == 0; });
  }

  const StudyGrid& grid_;
  const TrialPlan& plan_;
  const uint64_t seed_;
  const std::vector<int64_t>& indices_;
  const int threads_;
  const StudyRunEvents& events_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::list<Running> running_;  // stable addresses: blocks in flight point into it
  size_t next_index_ = 0;
  int in_flight_ = 0;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace

int64_t RunTrialBlock(const Combination& c, uint64_t study_seed, int64_t first, int64_t count) {
  const SimParams params = c.params;
  const SoakStepValues step = c.step;
  NullCanvas canvas;
  ArenaDrawing drawing(canvas, params, step);
  UndisplayedTrialHost host(c.algorithm);
  int32_t catch_count = 0;
  TrialWorld world{params, step, host, drawing, catch_count};
  int64_t caught = 0;
  for (int64_t t = first; t < first + count; ++t) {
    TrialStream stream(study_seed, c.key, static_cast<uint64_t>(t));
    caught += RunTrial(1, world, stream) ? 1 : 0;
  }
  return caught;
}

StudyRunEnding RunCombinations(const StudyGrid& grid, const TrialPlan& plan, uint64_t study_seed,
                               const std::vector<int64_t>& indices, int threads,
                               const StudyRunEvents& events) {
  return Scheduler(grid, plan, study_seed, indices, std::max(1, threads), events).Run();
}

}  // namespace zelmora
