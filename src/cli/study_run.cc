#include "cli/study_run.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "cli/plan_command.h"
#include "cli/progress_display.h"
#include "cli/stop_signals.h"
#include "plan/input_error.h"
#include "plan/plan_settings.h"
#include "plan/results_table.h"
#include "study/catch_interval.h"
#include "study/shard.h"
#include "study/study_file.h"
#include "study/study_grid.h"
#include "study/study_input_error.h"
#include "study/study_record.h"
#include "study/study_row.h"
#include "study/study_runner.h"
#include "support/atomic_file.h"
#include "support/failure.h"
#include "support/real.h"

namespace zelmora::cli {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kCheckpointInterval = std::chrono::seconds(10);

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string ResultsName(const std::optional<Shard>& shard) {
  return shard ? "results.shard-" + shard->Tag() + ".csv" : "results.csv";
}
std::string RecordName(const std::optional<Shard>& shard) {
  return shard ? "study.shard-" + shard->Tag() + ".json" : "study.json";
}

// The definition from the study file, then the command line's keys over it. A plan key on the
// command line replaces the file's choice between a fixed count and a precision target.
StudyDefinition DefinitionOf(const StudyRunOptions& options) {
  StudyDefinition d = options.study_file ? ReadStudyFile(*options.study_file) : StudyDefinition();
  const auto given = [&options](const char* key) { return options.keys.contains(key); };
  if (given("trials") || given("half_width") || given("relative_half_width"))
    d.plan.half_width_points = d.plan.relative_half_width = 0;
  for (const auto& [key, text] : options.keys) {
    try {
      SetStudyKey(d, key, text);
    } catch (const StudyInputError& error) {
      std::string option = key;
      for (char& c : option)
        if (c == '_') c = '-';
      throw StudyInputError("--" + option + ": " + error.what());
    }
  }
  CheckTrialPlan(d.plan, given("trials"));
  return d;
}

std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", share * 100);
  return text;
}

// Everything one run of the command keeps while it runs.
class StudyRun {
 public:
  StudyRun(const StudyDefinition& definition, const StudyGrid& grid, std::optional<Shard> shard,
           fs::path folder, int threads)
      : grid_(grid), folder_(std::move(folder)), progress_(stderr) {
    record_.definition = definition;
    record_.combinations = grid.Size();
    record_.shard = shard;
    record_.threads = threads;
    record_.started = UtcNow();
  }

  // Rows and figures of an earlier, interrupted run of the same study.
  void Resume(const StudyRecord& earlier, std::map<int64_t, std::string> rows) {
    rows_ = std::move(rows);
    record_.trials = earlier.trials;
    record_.caught = earlier.caught;
    record_.seconds = earlier.seconds;
    record_.started = earlier.started;
  }

  std::vector<int64_t> Todo() const {
    std::vector<int64_t> todo;
    for (int64_t c = 1; c <= grid_.Size(); ++c)
      if ((!record_.shard || record_.shard->Holds(c)) && !rows_.contains(c)) todo.push_back(c);
    return todo;
  }

  StudyRunEnding Run(const std::vector<int64_t>& todo, int threads) {
    figures_.combinations = static_cast<int64_t>(rows_.size() + todo.size());
    figures_.combinations_done = static_cast<int64_t>(rows_.size());
    const TrialPlan& plan = record_.definition.plan;
    if (!plan.HasPrecisionTarget())
      figures_.trials_expected = static_cast<int64_t>(todo.size()) * plan.trials;
    progress_.Start();
    progress_.Show(figures_, true);
    last_checkpoint_ = Clock::now();
    StudyRunEvents events;
    events.block_done = [this](int64_t trials, int64_t caught) {
      figures_.trials_done += trials;
      figures_.caught += caught;
      progress_.Show(figures_);
    };
    events.combination_done = [this](const StudyRow& row) { CombinationDone(row); };
    events.stop_requested = [] { return StopSignalled(); };
    const auto started = Clock::now();
    StudyRunEnding ending = StudyRunEnding::kStopped;
    try {
      ending = RunCombinations(grid_, plan, record_.definition.seed, todo, threads, events);
    } catch (...) {
      record_.seconds += std::chrono::duration<double>(Clock::now() - started).count();
      progress_.End();
      Write();
      throw;
    }
    record_.seconds += std::chrono::duration<double>(Clock::now() - started).count();
    progress_.End();
    Write();
    return ending;
  }

  const StudyRecord& Record() const { return record_; }
  fs::path ResultsPath() const { return folder_ / ResultsName(record_.shard); }

 private:
  void CombinationDone(const StudyRow& row) {
    rows_[row.combination] = StudyRowLine(row);
    record_.trials += row.result.trials;
    record_.caught += row.result.caught;
    ++figures_.combinations_done;
    const ShareInterval share = WilsonInterval(row.result.caught, row.result.trials);
    char line[200];
    std::snprintf(line, sizeof line,
                  "combination %" PRId64 " done (%" PRId64 " of %" PRId64 "): %" PRId64
                  " of %" PRId64 " caught, %s %% (%s to %s %%)",
                  row.combination, figures_.combinations_done, figures_.combinations,
                  row.result.caught, row.result.trials, Percent(share.share).c_str(),
                  Percent(share.low).c_str(), Percent(share.high).c_str());
    progress_.CombinationDone(figures_, line);
    if (Clock::now() - last_checkpoint_ >= kCheckpointInterval) {
      Write();
      last_checkpoint_ = Clock::now();
    }
  }

  // Both files, whole: what is complete so far.
  void Write() {
    record_.completed = static_cast<int64_t>(rows_.size());
    record_.complete = Todo().empty();
    record_.ended = UtcNow();
    WriteFileAtomically(ResultsPath(), StudyResultsText(rows_));
    WriteFileAtomically(folder_ / RecordName(record_.shard), StudyRecordJson(record_));
  }

  const StudyGrid& grid_;
  fs::path folder_;
  StudyRecord record_;
  std::map<int64_t, std::string> rows_;
  ProgressFigures figures_;
  ProgressDisplay progress_;
  Clock::time_point last_checkpoint_;
};

// Refuses planning that the study file names but that cannot be made, before anything runs.
void CheckPlanning(const StudyDefinition& d) {
  if (d.planning.empty()) return;
  try {
    plan::ValidatePlanSettings(PlanSettingsOf(d.planning));
  } catch (const plan::InputError& error) {
    throw StudyInputError(std::string("[plan] ") + error.what());
  }
}

// The charts of a complete study in folder, and its plan when the study names one; the files'
// names on standard output.
void WriteStudyOutputs(const fs::path& folder, const StudyDefinition& d) {
  const plan::ResultsTable table = plan::ReadResultsTable(folder / "results.csv");
  const std::vector<fs::path> written =
      d.planning.empty() ? WriteCaughtPercentPlots(table, folder)
                         : WritePlanFiles(table, PlanSettingsOf(d.planning), folder);
  if (!written.empty()) {
    const size_t charts = written.size() / 2;  // each as SVG and PNG
    std::printf("%s%zu chart%s (SVG and PNG) in %s\n", d.planning.empty() ? "" : "plan.csv and ",
                charts, charts == 1 ? "" : "s", folder.c_str());
  }
}

// Whether name is that of a shard's record: study.shard-K-of-N.json.
bool IsShardRecordName(std::string_view name) {
  constexpr std::string_view kPrefix = "study.shard-", kSuffix = ".json";
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const size_t of = name.find("-of-");
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return of != std::string_view::npos && digits(name.substr(0, of)) && digits(name.substr(of + 4));
}

// Runs a command's body: its exit status, or 2 with the message of bad input, or 1 with the
// message of a failure, on standard error.
int Reported(const std::function<int()>& body) {
  try {
    return body();
  } catch (const StudyInputError& error) {
    std::fprintf(stderr, "zelmora-study: %s\n", error.what());
    return 2;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "zelmora-study: %s\n", WithFullStop(failure.what()).c_str());
    return 1;
  }
}

}  // namespace

fs::path DefaultStudyFolder(const StudyRunOptions& options) {
  return options.study_file ? options.study_file->stem() : fs::path("study");
}

int RunStudyCommand(const StudyRunOptions& options) {
  InstallStopSignals();
  SetModelFloatingPointEnvironment();
  const fs::path folder = options.out.value_or(DefaultStudyFolder(options));
  const int threads = options.threads > 0
                          ? options.threads
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return Reported([&] {
    std::optional<Shard> shard;
    if (options.shard) shard = ParseShard(*options.shard);
    std::optional<StudyRecord> earlier;
    std::map<int64_t, std::string> rows;
    StudyDefinition definition;
    if (options.resume) {
      const fs::path record_path = folder / RecordName(shard);
      if (!fs::exists(record_path))
        throw StudyInputError(record_path.string() + ": no study to resume");
      earlier = ReadStudyRecord(record_path);
      definition =
          options.study_file || !options.keys.empty() ? DefinitionOf(options) : earlier->definition;
      if (StudyIdentity(definition) != StudyIdentity(earlier->definition)) {
        throw StudyInputError(record_path.string() +
                              ": a different study or seed; resume it with the study it "
                              "records, or run the new one afresh");
      }
      if (fs::exists(folder / ResultsName(shard)))
        rows = ReadStudyResults(folder / ResultsName(shard));
    } else {
      definition = DefinitionOf(options);
    }
    const StudyGrid grid(definition);
    CheckPlanning(definition);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw StudyInputError(folder.string() + ": " + error.message());

    StudyRun run(definition, grid, shard, folder, threads);
    if (earlier) run.Resume(*earlier, std::move(rows));
    const std::vector<int64_t> todo = run.Todo();
    const StudyRunEnding ending = run.Run(todo, threads);
    const StudyRecord& record = run.Record();
    std::printf(
        "%s: %" PRId64 " of %" PRId64 " combinations%s, %" PRId64 " trials, %" PRId64
        " caught, seed %llu, %.1f s (%.0f trials/s, %d threads); results in %s\n",
        record.complete ? "Finished" : "Stopped", record.completed,
        shard ? static_cast<int64_t>(run.Todo().size()) + record.completed : record.combinations,
        shard ? (" of shard " + shard->Tag()).c_str() : "", record.trials, record.caught,
        static_cast<unsigned long long>(definition.seed), record.seconds,
        record.seconds > 0 ? record.trials / record.seconds : 0.0, threads,
        run.ResultsPath().c_str());
    if (ending == StudyRunEnding::kStopped && !record.complete) {
      std::fprintf(stderr, "zelmora-study: to go on: zelmora-study run --resume --out %s%s\n",
                   folder.c_str(), shard ? (" --shard " + *options.shard).c_str() : "");
      return kStoppedExitCode;
    }
    if (!shard) WriteStudyOutputs(folder, definition);
    return 0;
  });
}

int MergeStudyCommand(const fs::path& folder) {
  return Reported([&] {
    std::map<int64_t, StudyRecord> shards;
    std::optional<int64_t> count;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (!IsShardRecordName(name)) continue;
      StudyRecord record = ReadStudyRecord(entry.path());
      if (!record.shard) throw StudyInputError(name + ": not a shard's record");
      if (count && *count != record.shard->count) {
        throw StudyInputError(folder.string() + ": shards of different splits (of " +
                              std::to_string(*count) + " and of " +
                              std::to_string(record.shard->count) + ")");
      }
      count = record.shard->count;
      shards.emplace(record.shard->index, std::move(record));
    }
    if (error) throw StudyInputError(folder.string() + ": " + error.message());
    if (!count)
      throw StudyInputError(folder.string() + ": no shard records (study.shard-K-of-N.json)");
    StudyRecord merged = shards.begin()->second;
    const std::string identity = StudyIdentity(merged.definition);
    std::map<int64_t, std::string> rows;
    merged.trials = merged.caught = 0;
    merged.seconds = 0;
    for (int64_t k = 1; k <= *count; ++k) {
      const auto found = shards.find(k);
      const std::string tag = Shard{k, *count}.Tag();
      if (found == shards.end()) throw StudyInputError("shard " + tag + " is missing");
      const StudyRecord& shard = found->second;
      if (StudyIdentity(shard.definition) != identity) {
        throw StudyInputError("shard " + tag + " is of a different study or seed than shard " +
                              shards.begin()->second.shard->Tag());
      }
      if (!shard.complete)
        throw StudyInputError("shard " + tag + " is not complete; resume it first");
      for (auto& [combination, line] : ReadStudyResults(folder / ResultsName(shard.shard))) {
        if (!shard.shard->Holds(combination) || !rows.emplace(combination, line).second)
          throw StudyInputError("shard " + tag + " holds a row of another shard");
      }
      merged.trials += shard.trials;
      merged.caught += shard.caught;
      merged.seconds += shard.seconds;
      merged.threads = std::max(merged.threads, shard.threads);
      merged.started = std::min(merged.started, shard.started);
      merged.ended = std::max(merged.ended, shard.ended);
    }
    if (static_cast<int64_t>(rows.size()) != merged.combinations)
      throw StudyInputError("the shards hold " + std::to_string(rows.size()) + " of " +
                            std::to_string(merged.combinations) + " combinations");
    merged.shard.reset();
    merged.completed = merged.combinations;
    merged.complete = true;
    WriteFileAtomically(folder / "results.csv", StudyResultsText(rows));
    WriteFileAtomically(folder / "study.json", StudyRecordJson(merged));
    std::printf("Merged %" PRId64 " shards: %" PRId64 " combinations, %" PRId64
                " trials; results in %s\n",
                *count, merged.combinations, merged.trials, (folder / "results.csv").c_str());
    WriteStudyOutputs(folder, merged.definition);
    return 0;
  });
}

}  // namespace zelmora::cli
