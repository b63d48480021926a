#include "plan/planned_study.h"

#include "plan/input_error.h"
#include "plan/plan_options.h"
#include "study/study_file.h"
#include "study/study_folder.h"
#include "study/study_grid.h"
#include "study/study_record.h"
#include "study/uncertain_parameters.h"

namespace zelmora::plan {

namespace fs = std::filesystem;

PlannedStudy ReadPlannedStudy(FileSystem& files, const fs::path& results_path,
                              IncompleteStudy incomplete) {
  PlannedStudy study{ReadResultsTable(files, results_path), false};
  const fs::path record_path = results_path.parent_path() / StudyRecordName(std::nullopt);
  const std::string results = results_path.string();
  const std::optional<std::string> text = files.Read(record_path);
  if (!text) {
    if (incomplete == IncompleteStudy::kAllow) return study;
    throw StudyNotComplete("no " + record_path.string() +
                           " beside the results says whether the study is complete");
  }
  const StudyRecord record = ParseStudyRecord(*text, record_path.string());
  for (const std::string_view column : UncertainColumns(record.definition))
    study.table.uncertain_columns.emplace_back(column);
  if (record.shard) {
    throw InputError(record_path.string() + ": the record of shard " + record.shard->Tag() +
                     ", not of a whole study");
  }
  const std::string fingerprint = StudyFingerprint(record.definition);
  int64_t trials = 0, caught = 0;
  for (const ResultRow& row : study.table.rows) {
    const std::string named =
        results + ": the row of combination " + std::to_string(row.combination) + " ";
    if (!row.study_fingerprint.empty() && row.study_fingerprint != fingerprint) {
      throw InputError(named + "is of another study or seed than " + record_path.string() +
                       " holds (its study_fingerprint is " + row.study_fingerprint + ", not " +
                       fingerprint + ")");
    }
    if (row.combination > record.combinations) {
      throw InputError(named + "lies outside the study's grid of " +
                       std::to_string(record.combinations) + " combinations");
    }
    trials += row.trials;
    caught += row.caught;
  }
  const auto rows = static_cast<int64_t>(study.table.rows.size());
  if (record.complete &&
      (rows != record.combinations || trials != record.trials || caught != record.caught)) {
    throw InputError(record_path.string() + " says the study is complete with " +
                     std::to_string(record.combinations) + " combinations, " +
                     std::to_string(record.trials) + " trials and " +
                     std::to_string(record.caught) + " caught, but " + results + " holds " +
                     std::to_string(rows) + " rows of " + std::to_string(trials) + " trials and " +
                     std::to_string(caught) + " caught: resume the study to bring them together");
  }
  study.complete = record.complete;
  if (!study.complete && incomplete == IncompleteStudy::kRefuse) {
    throw StudyNotComplete("the study is incomplete (" + record_path.string() +
                           " says complete: false)");
  }
  return study;
}

std::optional<PlanSettings> StudyPlanSettings(const StudyDefinition& definition) {
  if (definition.planning.empty()) return std::nullopt;
  try {
    PlanSettings settings = PlanSettingsOf(definition.planning);
    ValidatePlanSettings(settings);
    return settings;
  } catch (const InputError& error) {
    throw InputError(std::string("[plan] ") + error.what());
  }
}

StudyDefinition ReadCheckedStudyFile(FileSystem& files, const fs::path& path) {
  StudyDefinition definition = ReadStudyFile(files, path);
  try {
    (void)StudyGrid(definition);
    (void)StudyPlanSettings(definition);
  } catch (const InputError& error) {
    throw InputError(path.string() + ": " + error.what());
  }
  return definition;
}

}  // namespace zelmora::plan
