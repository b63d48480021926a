// A study as a plan is made on it, with every check and refusal of the plan command, for every
// front end: its results and the record beside them, its study file, its [plan] table.
#pragma once

#include <filesystem>
#include <optional>

#include "plan/input_error.h"
#include "plan/plan_settings.h"
#include "plan/results_table.h"
#include "study/study_definition.h"
#include "support/file_system.h"

namespace zelmora::plan {

// A study's results and whether its record says it is complete.
struct PlannedStudy {
  ResultsTable table;
  bool complete = false;
};

// Whether a plan may be made on a study that has not finished, or whose record is missing.
enum class IncompleteStudy { kRefuse, kAllow };

// The refusal of a study that has not finished, or whose record is missing, when a plan on it
// was not asked for: each front end adds how to ask for one.
class StudyNotComplete : public InputError {
 public:
  using InputError::InputError;
};

// Reads the results file at results_path (ReadResultsTable) and the study.json beside it, and
// checks that they hold together: the record reads and is sane (ParseStudyRecord) and is the
// whole study's, not a shard's; every row with a study_fingerprint is of the study the record
// holds, and lies within its grid; a complete record has a row for every combination and the
// rows' totals. Raises InputError with the reason for each, naming the file, and, unless
// incomplete is kAllow, StudyNotComplete for a study that has not finished or has no
// study.json (nothing says whether it is complete); a plan on it is marked incomplete. The
// table's uncertain_columns are the record's uncertain parameters (none without a record).
[[nodiscard]] PlannedStudy ReadPlannedStudy(FileSystem& files,
                                            const std::filesystem::path& results_path,
                                            IncompleteStudy incomplete);

// The [plan] table of definition as settings, checked (PlanSettingsOf, ValidatePlanSettings);
// nothing when it has none. Raises InputError, its message starting "[plan] ".
[[nodiscard]] std::optional<PlanSettings> StudyPlanSettings(const StudyDefinition& definition);

// The study file at path with every bound that `zelmora-study run` applies to it before
// anything runs: its keys (ReadStudyFile), its grid (StudyGrid: each value by its field's rule,
// the number of combinations, the soaks, the arena) and its [plan] table
// (StudyPlanSettings). Raises InputError naming the file and the reason.
[[nodiscard]] StudyDefinition ReadCheckedStudyFile(FileSystem& files,
                                                   const std::filesystem::path& path);

}  // namespace zelmora::plan
