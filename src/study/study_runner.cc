#include "study/study_runner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "model/arena_drawing.h"
#include "model/canvas.h"
#include "model/paired_trial.h"
#include "model/trial.h"
#include "study/trial_stream.h"
#include "support/failure.h"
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
  TreatmentTally treatment;                        // of the counted blocks, with pingers
  std::map<int64_t, BlockOutcome> finished_ahead;  // past the prefix
  int in_flight = 0;
  bool final = false;
};

struct Assignment {
  Running* running = nullptr;
  int64_t block = 0;
};

class Scheduler {
 public:
  Scheduler(const StudyGrid& grid, const TrialBudget& budget, uint64_t seed,
            const std::vector<int64_t>& indices, int threads, const StudyRunEvents& events)
      : grid_(grid),
        budget_(budget),
        seed_(seed),
        indices_(indices),
        threads_(threads),
        events_(events) {}

  StudyRunEnding Run() {
    std::vector<std::thread> workers;
    workers_left_ = threads_;
    try {
      for (int i = 0; i < threads_; ++i) workers.emplace_back([this] { Serve(); });
    } catch (const std::system_error& error) {
      const std::lock_guard lock(mutex_);
      workers_left_ -= threads_ - static_cast<int>(workers.size());
      if (workers.empty()) {
        RaiseLimit(std::string("no thread could be started for the trials (") + error.what() + ")");
      }
    }
    Deliver();
    for (std::thread& worker : workers) worker.join();
    if (failure_) std::rethrow_exception(failure_);
    return stopped_ ? StudyRunEnding::kStopped : StudyRunEnding::kComplete;
  }

 private:
  // What a worker tells the calling thread: a finished block, and the row it made final.
  struct Event {
    int64_t trials = 0;
    int64_t caught = 0;
    std::optional<StudyRow> row;
  };

  // With the lock held: ends the run once a stop is requested, the blocks in flight included.
  void HearStop() {
    last_asked_ = std::chrono::steady_clock::now();
    if (stopped_ || !events_.stop_requested || !events_.stop_requested()) return;
    stopped_ = true;
    abandon_.store(true, std::memory_order_relaxed);
    wake_.notify_all();
  }

  // On the calling thread: hands the workers' events to the caller's handlers without the lock,
  // until every worker has returned and every event is delivered: at once when a row is final,
  // else every tenth of a second, so that the calling thread (sharing the cores with the
  // workers) wakes a few times a second rather than after every block. Asks for a stop itself
  // when no worker has asked for a tenth of a second (every one inside a long block), so that
  // a stop is heard however long a block is.
  void Deliver() {
    constexpr auto kAskEvery = std::chrono::milliseconds(100);
    std::vector<Event> delivering;
    std::unique_lock lock(mutex_);
    for (;;) {
      posted_.wait_for(lock, kAskEvery, [this] { return row_posted_ || workers_left_ == 0; });
      if (std::chrono::steady_clock::now() - last_asked_ >= kAskEvery) HearStop();
      if (outbox_.empty()) {
        if (workers_left_ == 0) return;
        continue;
      }
      delivering.swap(outbox_);
      row_posted_ = false;
      lock.unlock();
      try {
        for (const Event& event : delivering) {
          if (events_.block_done) events_.block_done(event.trials, event.caught);
          if (event.row && events_.combination_done) events_.combination_done(*event.row);
        }
      } catch (...) {
        lock.lock();
        failure_ = std::current_exception();  // a handler's failure comes first
        handler_failed_ = stopped_ = true;
        abandon_.store(true, std::memory_order_relaxed);
        outbox_.clear();
        wake_.notify_all();
        lock.unlock();
      }
      delivering.clear();
      lock.lock();
    }
  }

  // A worker: runs blocks until the run is over. A failure of its own (no memory for the
  // scheduling) fails the run as a trial's does, rather than escape the thread.
  void Serve() {
    SetModelFloatingPointEnvironment();
    std::unique_lock lock(mutex_, std::defer_lock);
    try {
      ServeBlocks(lock);
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      if (!failure_) failure_ = std::current_exception();
      stopped_ = true;
      abandon_.store(true, std::memory_order_relaxed);
    }
    wake_.notify_all();
    --workers_left_;
    posted_.notify_one();
  }

  // Returns, with lock held, once there is nothing to hand out and nothing running.
  void ServeBlocks(std::unique_lock<std::mutex>& lock) {
    lock.lock();
    for (;;) {
      HearStop();
      const std::optional<Assignment> work = stopped_ || failure_ ? std::nullopt : NextAssignment();
      if (!work) {
        // Nothing to hand out and nothing running: every combination is final, or the run is
        // stopping.
        if (in_flight_ == 0) return;
        wake_.wait(lock);
        continue;
      }
      ++in_flight_;
      ++work->running->in_flight;
      lock.unlock();
      std::optional<BlockOutcome> outcome;
      std::exception_ptr failed;
      const int64_t first = work->block * budget_.block;
      const int64_t count = std::min(budget_.block, budget_.MostTrials() - first);
      try {
        outcome = RunTrialBlock(work->running->combination, seed_, first, count, &abandon_);
      } catch (...) {
        failed = std::current_exception();
      }
      lock.lock();
      --in_flight_;
      --work->running->in_flight;
      if (failed && !failure_) {
        failure_ = failed;
        abandon_.store(true, std::memory_order_relaxed);
      }
      if (outcome) Finished(*work, count, std::move(*outcome));
      Retire();
      wake_.notify_all();
    }
  }

  // The next block to run: the earliest combination with a block left to hand out, a block
  // ahead of a precision target's stopping point only while fewer than `threads` are ahead.
  std::optional<Assignment> NextAssignment() {
    for (Running& r : running_) {
      if (r.final || r.blocks_issued * budget_.block >= budget_.MostTrials()) continue;
      if (budget_.HasPrecisionTarget() && r.blocks_issued - r.blocks_counted >= threads_) continue;
      return Assignment{&r, r.blocks_issued++};
    }
    if (next_index_ >= indices_.size()) return std::nullopt;
    Running& r = running_.emplace_back();
    r.combination = grid_.At(indices_[next_index_++]);
    return Assignment{&r, r.blocks_issued++};
  }

  void Finished(const Assignment& work, int64_t count, BlockOutcome outcome) {
    Event event{count, outcome.caught, std::nullopt};
    Running& r = *work.running;
    if (!r.final) {
      r.finished_ahead[work.block] = std::move(outcome);
      for (auto next = r.finished_ahead.begin();
           next != r.finished_ahead.end() && next->first == r.blocks_counted;
           next = r.finished_ahead.erase(next)) {
        const int64_t first = r.blocks_counted * budget_.block;
        r.trials += std::min(budget_.block, budget_.MostTrials() - first);
        r.caught += next->second.caught;
        if (next->second.treatment) r.treatment.Add(*next->second.treatment);
        ++r.blocks_counted;
        if (budget_.Satisfied(r.caught, r.trials)) {
          r.final = true;
          const Combination& c = r.combination;
          event.row = StudyRow{c.index, {c.algorithm, c.params, c.step, r.trials, r.caught}};
          if (c.deterrent) {
            event.row->deterrent = c.deterrent;
            event.row->treatment = FiguresOf(r.treatment, r.trials);
            event.row->presence = PresenceOf(r.treatment);
          }
          break;
        }
      }
    }
    if (handler_failed_) return;
    if (event.row) {
      row_posted_ = true;
      posted_.notify_one();
    }
    outbox_.push_back(std::move(event));
  }

  // Forgets the combinations that are final and have no block in flight.
  void Retire() {
    std::erase_if(running_, [](const Running& r) { return r.final && r.in_flight == 0; });
  }

  const StudyGrid& grid_;
  const TrialBudget& budget_;
  const uint64_t seed_;
  const std::vector<int64_t>& indices_;
  const int threads_;
  const StudyRunEvents& events_;

  std::mutex mutex_;
  std::condition_variable wake_;    // for the workers: work to hand out, or the run's end
  std::condition_variable posted_;  // for the calling thread: events, or a worker gone
  std::vector<Event> outbox_;       // events not yet delivered, in the order they happened
  bool row_posted_ = false;         // one of them makes a row final
  int workers_left_ = 0;
  bool handler_failed_ = false;
  std::list<Running> running_;  // stable addresses: blocks in flight point into it
  size_t next_index_ = 0;
  int in_flight_ = 0;
  bool stopped_ = false;
  std::exception_ptr failure_;
  // Set with stopped_ or failure_: the blocks in flight end after their current trial. Read
  // without the lock, between trials, so relaxed: a block ends a trial or so later at worst.
  std::atomic<bool> abandon_ = false;
  std::chrono::steady_clock::time_point last_asked_ = std::chrono::steady_clock::now();
};

}  // namespace

std::optional<BlockOutcome> RunTrialBlock(const Combination& c, uint64_t study_seed, int64_t first,
                                          int64_t count, const std::atomic<bool>* abandon) {
  const SimParams params = c.params;
  const SoakStepValues step = c.step;
  NullCanvas canvas;
  ArenaDrawing drawing(canvas, params, step);
  UndisplayedTrialHost host(c.algorithm);
  int32_t catch_count = 0;
  TrialWorld world{params, step, host, drawing, catch_count};
  BlockOutcome outcome;
  const auto abandoned = [abandon] {
    return abandon != nullptr && abandon->load(std::memory_order_relaxed);
  };
  if (!c.deterrent) {
    for (int64_t t = first; t < first + count; ++t) {
      if (abandoned()) return std::nullopt;
      TrialStream stream(study_seed, c.key, static_cast<uint64_t>(t));
      outcome.caught += RunTrial(1, world, stream) ? 1 : 0;
    }
    return outcome;
  }
  const DeterrentSetup setup(*c.deterrent, params, step);
  std::vector<Real> working;  // the working pingers of each trial: room for all, made once
  working.reserve(setup.field.PingerX().size());
  TreatmentTally& tally = outcome.treatment.emplace();
  for (int64_t t = first; t < first + count; ++t) {
    if (abandoned()) return std::nullopt;
    TrialStream stream(study_seed, c.key, static_cast<uint64_t>(t));
    TrialStream draws = TrialStream::ForDeterrent(study_seed, c.key, static_cast<uint64_t>(t));
    const PairedOutcome trial = RunPairedTrial(world, stream, draws, setup, working);
    outcome.caught += trial.control.caught ? 1 : 0;
    tally.Add(trial);
  }
  return outcome;
}

int UsefulThreads(int requested, int64_t combinations, const TrialBudget& budget) {
  // Counts stay within kMostTrials and kMostCombinations, so the product cannot overflow.
  const int64_t blocks = combinations * ((budget.MostTrials() + budget.block - 1) /
                                         std::max<int64_t>(1, budget.block));
  return static_cast<int>(std::max<int64_t>(
      1, std::min({static_cast<int64_t>(requested), blocks, int64_t{kMostThreads}})));
}

StudyRunEnding RunCombinations(const StudyGrid& grid, const TrialBudget& budget,
                               uint64_t study_seed, const std::vector<int64_t>& indices,
                               int threads, const StudyRunEvents& events) {
  const int useful = UsefulThreads(threads, static_cast<int64_t>(indices.size()), budget);
  return Scheduler(grid, budget, study_seed, indices, useful, events).Run();
}

}  // namespace zelmora
