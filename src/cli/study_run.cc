#include "cli/study_run.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <thread>

#include "cli/failure_exit.h"
#include "cli/plan_command.h"
#include "cli/progress_display.h"
#include "cli/stop_signals.h"
#include "plan/plan_settings.h"
#include "plan/planned_study.h"
#include "report/plan_files.h"
#include "study/catch_interval.h"
#include "study/paired_reduction.h"
#include "study/study_file.h"
#include "study/study_session.h"
#include "support/file_system.h"
#include "support/input_error.h"
#include "support/real.h"

namespace zelmora::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgram = "zelmora-study";

// The definition from the study file, then the command line's keys over it. A budget key on the
// command line replaces the file's choice between a fixed count and a precision target.
StudyDefinition GivenDefinition(FileSystem& files, const StudyRunOptions& options) {
  StudyDefinition d =
      options.study_file ? ReadStudyFile(files, *options.study_file) : StudyDefinition();
  const auto given = [&options](const char* key) { return options.keys.contains(key); };
  if (given("trials") || given("half_width") || given("relative_half_width"))
    d.budget.half_width_points = d.budget.relative_half_width = 0;
  for (const auto& [key, text] : options.keys) {
    try {
      SetStudyKey(d, key, text);
    } catch (const InputError& error) {
      std::string option = key;
      for (char& c : option)
        if (c == '_') c = '-';
      throw InputError("--" + option + ": " + error.what());
    }
  }
  CheckTrialBudget(d.budget, given("trials"));
  return d;
}

std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", share * 100);
  return text;
}

// The planning a study file names, as settings; nothing when it names none. Raises InputError
// for planning that cannot be made, before anything runs.
std::optional<plan::PlanSettings> PlanningOf(const StudyDefinition& d,
                                             const StudyRunOptions& options = {}) {
  try {
    return plan::StudyPlanSettings(d);
  } catch (const InputError& error) {
    if (!options.study_file) throw;
    throw InputError(options.study_file->string() + ": " + error.what());
  }
}

// The seconds a leg takes on one thread, about, as a study runs them (bench/study_bench: 5 to
// 17 ns by algorithm on the project's machines, more on a busy one).
constexpr double kSecondsPerLeg = 20e-9;

// A long time in the unit that reads best: "37 hours", "12 days", "3.2 years".
std::string LongDuration(double seconds) {
  constexpr double kHour = 3600, kDay = 24 * kHour, kYear = 365.25 * kDay;
  char text[64];
  if (seconds >= 2 * kYear) {
    std::snprintf(text, sizeof text, "%.3g years", seconds / kYear);
  } else if (seconds >= 2 * kDay) {
    std::snprintf(text, sizeof text, "%.3g days", seconds / kDay);
  } else {
    std::snprintf(text, sizeof text, "%.3g hours", seconds / kHour);
  }
  return text;
}

// Says, before a run that will take more than an hour starts, how much it swims and about how
// long that takes: an absurd count is seen before it costs anything.
void SayLongWork(const StudyWork& work, const TrialBudget& budget, int threads) {
  threads = UsefulThreads(threads, work.combinations, budget);
  const double seconds = work.legs * kSecondsPerLeg / threads;
  if (seconds <= 3600) return;
  std::fprintf(
      stderr,
      "%s: this run swims %s%.4g animals (%.3g legs): about %s on %d thread%s at "
      "some 20 ns a leg; a stop signal (Ctrl-C) keeps what is done, and --resume goes on\n",
      std::string(kProgram).c_str(), budget.HasPrecisionTarget() ? "up to " : "", work.animals,
      work.legs, LongDuration(seconds).c_str(), threads, threads == 1 ? "" : "s");
}

// A refusal of an earlier study's or plan's files, with the option that replaces them.
InputError WithOverwrite(const EarlierFilesInTheWay& refusal) {
  return InputError(std::string(refusal.what()) + " with --overwrite");
}

// The charts of a complete study in folder, and its plan when the study names one; the files'
// number on standard output, or what became of the report that was there.
void WriteStudyOutputs(FileSystem& files, const fs::path& folder, const StudyDefinition& d,
                       int64_t combinations, const std::optional<plan::PlanSettings>& planning,
                       bool changed) {
  if (report::TooManyToChart(combinations)) {
    std::fprintf(stderr, "zelmora-study: %s\n", report::ChartsSkippedNote(combinations).c_str());
  }
  const report::StudyReport report = report::WriteStudyReport(
      files, folder, planning, PlanProgressEvents("zelmora-study"), changed);
  switch (report.outcome) {
    case report::ReportOutcome::kUnchanged:
      std::printf("The study did not change: its charts and plan in %s are as they were\n",
                  folder.c_str());
      return;
    case report::ReportOutcome::kPlanOutdated:
      std::fprintf(stderr,
                   "%s: the plan in %s (plan.json and the files it lists) was made on the study "
                   "before it changed and no longer matches it; it is kept as it was: make it "
                   "again with `zelmora-study plan %s --overwrite ...`\n",
                   std::string(kProgram).c_str(), folder.c_str(),
                   (folder / StudyResultsName(std::nullopt)).c_str());
      return;
    case report::ReportOutcome::kWritten:
      break;
  }
  if (report.written.empty()) return;
  const bool planned = !d.planning.empty();
  // Each chart as SVG and PNG, after plan.csv and plan.json when planned.
  const size_t charts = (report.written.size() - (planned ? 2 : 0)) / 2;
  std::printf("%s%zu chart%s (SVG and PNG) in %s\n", planned ? "plan.csv, plan.json and " : "",
              charts, charts == 1 ? "" : "s", folder.c_str());
}

// A new study of the options. What concerns its whole grid names the study file when there is
// one.
StudySession NewSession(FileSystem& files, const StudyRunOptions& options, const fs::path& folder,
                        const std::optional<Shard>& shard) {
  StudyDefinition definition = GivenDefinition(files, options);
  try {
    return StudySession(files, folder, std::move(definition), shard,
                        options.overwrite ? EarlierStudy::kReplace : EarlierStudy::kRefuse);
  } catch (const InputError& error) {
    if (!options.study_file) throw;
    throw InputError(options.study_file->string() + ": " + error.what());
  }
}

// The exit status of a complete study once its charts and plan are written: 0, or 130 when a
// stop signal ended their writing (the study's own files are complete, and none of the
// report's is written).
int WithReport(FileSystem& files, const fs::path& folder, const StudyDefinition& d,
               int64_t combinations, const std::optional<plan::PlanSettings>& planning,
               bool changed) {
  try {
    WriteStudyOutputs(files, folder, d, combinations, planning, changed);
    return 0;
  } catch (const plan::PlanStopped&) {
    std::fprintf(stderr,
                 "%s: stopped before the charts and plan were written; the study in %s is "
                 "complete, and `zelmora-study plan` makes its plan\n",
                 std::string(kProgram).c_str(), folder.c_str());
    return kStoppedExitCode;
  }
}

// The study the options ask for, resumed from the folder with --resume.
StudySession SessionOf(FileSystem& files, const StudyRunOptions& options, const fs::path& folder,
                       const std::optional<Shard>& shard) {
  if (!options.resume) return NewSession(files, options, folder, shard);
  std::optional<StudyDefinition> definition;
  if (options.study_file || !options.keys.empty()) definition = GivenDefinition(files, options);
  StudySession session = StudySession::Resume(files, folder, shard, definition);
  if (!session.Resumed()) {
    std::fprintf(stderr, "%s: %s records no study to resume; starting the study\n",
                 std::string(kProgram).c_str(), session.RecordPath().c_str());
  }
  return session;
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
  DiskFileSystem files;
  ProgressDisplay progress(stderr);
  return Reported(kProgram, [&] {
    if (folder.empty()) throw InputError("--out: an empty name; name the folder for the study");
    std::optional<Shard> shard;
    if (options.shard) shard = ParseShard(*options.shard);
    StudySession session = SessionOf(files, options, folder, shard);
    const std::optional<plan::PlanSettings> planning = PlanningOf(session.Definition(), options);
    for (const ValueChange& change : session.Record().changed_values) {
      std::fprintf(stderr, "%s: %s %s runs as %s (the settings field's rule)\n",
                   std::string(kProgram).c_str(), change.key.c_str(), change.given.c_str(),
                   change.used.c_str());
    }

    StudyEvents events;
    events.progress = [&](const RunProgress& p) {
      progress.Show(p, p.trials_done == 0);  // the first drawing at once
    };
    events.combination_done = [&](const RunProgress& p, const StudyRow& row) {
      const ShareInterval share = WilsonInterval(row.result.caught, row.result.trials);
      char line[320];
      int length = std::snprintf(line, sizeof line,
                                 "combination %" PRId64 " done (%" PRId64 " of %" PRId64
                                 "): %" PRId64 " of %" PRId64 " caught, %s %% (%s to %s %%)",
                                 row.combination, p.combinations_done, p.combinations,
                                 row.result.caught, row.result.trials, Percent(share.share).c_str(),
                                 Percent(share.low).c_str(), Percent(share.high).c_str());
      if (row.treatment) {
        const std::optional<ReductionInterval> r =
            PairedReduction(row.result.trials, row.result.caught, row.treatment->caught,
                            row.treatment->caught_both);
        length += std::snprintf(line + length, sizeof line - static_cast<size_t>(length),
                                "; with pingers %" PRId64, row.treatment->caught);
        if (r) {
          std::snprintf(line + length, sizeof line - static_cast<size_t>(length),
                        ", reduction %s %% (%s to %s %%)", Percent(r->reduction).c_str(),
                        Percent(r->low).c_str(), Percent(r->high).c_str());
        }
      }
      progress.CombinationDone(p, line);
    };
    events.file_removed = [](const fs::path& path) {
      std::fprintf(stderr, "%s: removed %s, the earlier study's\n", std::string(kProgram).c_str(),
                   path.c_str());
    };
    events.stop_requested = [] { return StopSignalled(); };
    SayLongWork(session.WorkLeft(), session.Definition().budget, threads);
    progress.Start();
    StudyRunEnding ending = StudyRunEnding::kStopped;
    try {
      ending = session.Run(threads, events);
    } catch (const EarlierFilesInTheWay& refusal) {
      progress.End();
      throw WithOverwrite(refusal);
    } catch (...) {
      progress.End();
      throw;
    }
    progress.End();

    const StudyRecord& record = session.Record();
    std::printf("%s: %" PRId64 " of %" PRId64 " combinations%s, %" PRId64 " trials, %" PRId64
                " caught, seed %llu, %.1f s (%.0f trials/s, %d thread%s); results in %s\n",
                record.complete ? "Finished" : "Stopped", record.completed, session.ShareSize(),
                shard ? (" of shard " + shard->Tag()).c_str() : "", record.trials, record.caught,
                static_cast<unsigned long long>(record.definition.seed), record.seconds,
                record.seconds > 0 ? record.trials / record.seconds : 0.0, record.threads,
                record.threads == 1 ? "" : "s", session.ResultsPath().c_str());
    if (record.short_of_target > 0) {
      std::printf("%" PRId64 " of its combinations ran their most trials (max_trials %" PRId64
                  ") without meeting the precision target; study.json records how many "
                  "(combinations_short_of_target)\n",
                  record.short_of_target, record.definition.budget.max_trials);
    }
    if (ending == StudyRunEnding::kStopped && !record.complete) {
      std::fprintf(stderr, "zelmora-study: to go on: zelmora-study run --resume --out %s%s\n",
                   folder.c_str(), shard ? (" --shard " + *options.shard).c_str() : "");
      return kStoppedExitCode;
    }
    if (!shard) {
      return WithReport(files, folder, record.definition, record.combinations, planning,
                        session.Changed());
    }
    return 0;
  });
}

int MergeStudyCommand(const fs::path& folder) {
  InstallStopSignals();
  DiskFileSystem files;
  return Reported(kProgram, [&] {
    MergedStudy merge;
    try {
      merge = MergeStudyShards(files, folder, [] { return StopSignalled(); });
    } catch (const StudyStopped& stopped) {
      std::fprintf(stderr, "%s: %s\n", std::string(kProgram).c_str(), stopped.what());
      return kStoppedExitCode;
    }
    const StudyRecord& merged = merge.record;
    std::printf("Merged %" PRId64 " shards: %" PRId64 " combinations, %" PRId64
                " trials; results in %s%s\n",
                merge.shards, merged.combinations, merged.trials, (folder / "results.csv").c_str(),
                merge.changed ? "" : " (as they were)");
    return WithReport(files, folder, merged.definition, merged.combinations,
                      PlanningOf(merged.definition), merge.changed);
  });
}

}  // namespace zelmora::cli
