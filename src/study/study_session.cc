#include "study/study_session.h"

#include <algorithm>
#include <ctime>

#include "support/input_error.h"

namespace zelmora {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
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

StudyRecord ReadRecord(FileSystem& files, const fs::path& path) {
  const std::optional<std::string> text = files.Read(path);
  if (!text) throw InputError(path.string() + ": cannot be read");
  return ParseStudyRecord(*text, path.string());
}

std::map<int64_t, std::string> ReadRows(FileSystem& files, const fs::path& path) {
  const std::optional<std::string> text = files.Read(path);
  if (!text) throw InputError(path.string() + ": cannot be read");
  return ParseStudyResults(*text, path.string());
}

}  // namespace

std::string StudyResultsName(const std::optional<Shard>& shard) {
  return shard ? "results.shard-" + shard->Tag() + ".csv" : "results.csv";
}

std::string StudyRecordName(const std::optional<Shard>& shard) {
  return shard ? "study.shard-" + shard->Tag() + ".json" : "study.json";
}

StudySession::StudySession(FileSystem& files, fs::path folder, StudyDefinition definition,
                           std::optional<Shard> shard)
    : files_(&files), folder_(std::move(folder)) {
  record_.definition = std::move(definition);
  grid_ = std::make_unique<StudyGrid>(record_.definition);
  record_.combinations = grid_->Size();
  record_.shard = shard;
  record_.started = UtcNow();
}

StudySession::StudySession(StudySession&&) noexcept = default;
StudySession::~StudySession() = default;

StudySession StudySession::Resume(FileSystem& files, const fs::path& folder,
                                  const std::optional<Shard>& shard,
                                  const std::optional<StudyDefinition>& definition) {
  const fs::path record_path = folder / StudyRecordName(shard);
  const std::optional<std::string> text = files.Read(record_path);
  if (!text) throw InputError(record_path.string() + ": no study to resume");
  const StudyRecord earlier = ParseStudyRecord(*text, record_path.string());
  if (definition && StudyIdentity(*definition) != StudyIdentity(earlier.definition)) {
    throw InputError(record_path.string() +
                     ": a different study or seed; resume it with the study it records, or "
                     "run the new one afresh");
  }
  StudySession session(files, folder, definition.value_or(earlier.definition), shard);
  const fs::path results_path = folder / StudyResultsName(shard);
  if (std::optional<std::string> results = files.Read(results_path))
    session.rows_ = ParseStudyResults(*results, results_path.string());
  session.record_.trials = earlier.trials;
  session.record_.caught = earlier.caught;
  session.record_.seconds = earlier.seconds;
  session.record_.started = earlier.started;
  return session;
}

int64_t StudySession::ShareSize() const {
  const int64_t size = grid_->Size();
  if (!record_.shard) return size;
  const Shard& s = *record_.shard;
  return size / s.count + (s.index <= size % s.count ? 1 : 0);
}

fs::path StudySession::ResultsPath() const {
  return folder_ / StudyResultsName(record_.shard);
}

fs::path StudySession::RecordPath() const {
  return folder_ / StudyRecordName(record_.shard);
}

std::vector<int64_t> StudySession::Todo() const {
  std::vector<int64_t> todo;
  for (int64_t c = 1; c <= grid_->Size(); ++c)
    if ((!record_.shard || record_.shard->Holds(c)) && !rows_.contains(c)) todo.push_back(c);
  return todo;
}

StudyRunEnding StudySession::Run(int threads, const StudyEvents& events,
                                 Clock::duration checkpoint_interval) {
  files_->MakeFolder(folder_);
  record_.threads = threads;
  const std::vector<int64_t> todo = Todo();
  const TrialBudget& budget = record_.definition.budget;
  RunProgress progress;
  progress.combinations = static_cast<int64_t>(rows_.size() + todo.size());
  progress.combinations_done = static_cast<int64_t>(rows_.size());
  if (!budget.HasPrecisionTarget())
    progress.trials_expected = static_cast<int64_t>(todo.size()) * budget.trials;
  if (events.progress) events.progress(progress);

  Clock::time_point last_checkpoint = Clock::now();
  StudyRunEvents run_events;
  run_events.block_done = [&](int64_t trials, int64_t caught) {
    progress.trials_done += trials;
    progress.caught += caught;
    if (events.progress) events.progress(progress);
  };
  run_events.combination_done = [&](const StudyRow& row) {
    CombinationDone(row);
    ++progress.combinations_done;
    if (events.combination_done) events.combination_done(progress, row);
    if (Clock::now() - last_checkpoint >= checkpoint_interval) {
      Write();
      last_checkpoint = Clock::now();
    }
  };
  run_events.stop_requested = events.stop_requested;

  const Clock::time_point started = Clock::now();
  const auto add_time = [&] {
    record_.seconds += std::chrono::duration<double>(Clock::now() - started).count();
  };
  StudyRunEnding ending = StudyRunEnding::kStopped;
  try {
    ending = RunCombinations(*grid_, budget, record_.definition.seed, todo, threads, run_events);
  } catch (...) {
    add_time();
    Write();
    throw;
  }
  add_time();
  Write();
  return ending;
}

void StudySession::CombinationDone(const StudyRow& row) {
  rows_[row.combination] = StudyRowLine(row);
  record_.trials += row.result.trials;
  record_.caught += row.result.caught;
}

// Both files, whole: what is final so far.
void StudySession::Write() {
  record_.completed = static_cast<int64_t>(rows_.size());
  record_.complete = Todo().empty();
  record_.ended = UtcNow();
  files_->WriteAtomically(ResultsPath(), StudyResultsText(rows_));
  files_->WriteAtomically(RecordPath(), StudyRecordJson(record_));
}

MergedStudy MergeStudyShards(FileSystem& files, const fs::path& folder) {
  std::map<int64_t, StudyRecord> shards;
  std::optional<int64_t> count;
  for (const std::string& name : files.List(folder)) {
    if (!IsShardRecordName(name)) continue;
    StudyRecord record = ReadRecord(files, folder / name);
    if (!record.shard) throw InputError(name + ": not a shard's record");
    if (count && *count != record.shard->count) {
      throw InputError(folder.string() + ": shards of different splits (of " +
                       std::to_string(*count) + " and of " + std::to_string(record.shard->count) +
                       ")");
    }
    count = record.shard->count;
    shards.emplace(record.shard->index, std::move(record));
  }
  if (!count) throw InputError(folder.string() + ": no shard records (study.shard-K-of-N.json)");
  StudyRecord merged = shards.begin()->second;
  const std::string identity = StudyIdentity(merged.definition);
  std::map<int64_t, std::string> rows;
  merged.trials = merged.caught = 0;
  merged.seconds = 0;
  for (int64_t k = 1; k <= *count; ++k) {
    const auto found = shards.find(k);
    const std::string tag = Shard{k, *count}.Tag();
    if (found == shards.end()) throw InputError("shard " + tag + " is missing");
    const StudyRecord& shard = found->second;
    if (StudyIdentity(shard.definition) != identity) {
      throw InputError("shard " + tag + " is of a different study or seed than shard " +
                       shards.begin()->second.shard->Tag());
    }
    if (!shard.complete) throw InputError("shard " + tag + " is not complete; resume it first");
    for (auto& [combination, line] : ReadRows(files, folder / StudyResultsName(shard.shard))) {
      if (!shard.shard->Holds(combination) || !rows.emplace(combination, line).second)
        throw InputError("shard " + tag + " holds a row of another shard");
    }
    merged.trials += shard.trials;
    merged.caught += shard.caught;
    merged.seconds += shard.seconds;
    merged.threads = std::max(merged.threads, shard.threads);
    merged.started = std::min(merged.started, shard.started);
    merged.ended = std::max(merged.ended, shard.ended);
  }
  if (static_cast<int64_t>(rows.size()) != merged.combinations)
    throw InputError("the shards hold " + std::to_string(rows.size()) + " of " +
                     std::to_string(merged.combinations) + " combinations");
  merged.shard.reset();
  merged.completed = merged.combinations;
  merged.complete = true;
  files.WriteAtomically(folder / StudyResultsName(std::nullopt), StudyResultsText(rows));
  files.WriteAtomically(folder / StudyRecordName(std::nullopt), StudyRecordJson(merged));
  return {merged, *count};
}

}  // namespace zelmora
