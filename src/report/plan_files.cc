#include "report/plan_files.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "plan/input_error.h"
#include "plan/number_format.h"
#include "plan/plan_options.h"
#include "plan/plan_text.h"
#include "plan/planned_study.h"
#include "plan/row_sizing.h"
#include "plots/chart_render.h"
#include "plots/plan_charts.h"
#include "plots/presence_chart.h"
#include "study/study_folder.h"
#include "study/study_grid.h"
#include "study/study_record.h"

namespace zelmora::report {
namespace {

namespace fs = std::filesystem;

// Files written into one folder as one set: each to a temporary file as it comes, then all put
// in place together with the record that lists them. The temporary files left when the set is
// dropped before Commit (a failure, a stop) are removed.
class FileSet {
 public:
  FileSet(FileSystem& files, fs::path folder) : files_(files), folder_(std::move(folder)) {}
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;
  ~FileSet() {
    for (const auto& [name, temporary] : pending_) {
      try {
        files_.Remove(temporary);
      } catch (...) {
        // what ended the writing is the failure to report
      }
    }
  }

  void Add(const std::string& name, std::string_view contents) {
    pending_.emplace_back(name, files_.WriteTemporary(folder_ / name, contents));
    names_.push_back(name);
  }

  const std::vector<std::string>& Names() const { return names_; }

  // Puts the set in place: the record at record_name, listing the set and those of `earlier`
  // that it does not replace, so that at every step it lists every file of either set there;
  // the set's files; then, once those of earlier are removed, the record listing the set alone.
  void Commit(const std::string& record_name,
              const std::function<std::string(const std::vector<std::string>&)>& record_text,
              const std::vector<std::string>& earlier) {
    std::vector<std::string> dropped, listed = names_;
    for (const std::string& name : earlier) {
      if (name != record_name && std::find(names_.begin(), names_.end(), name) == names_.end())
        dropped.push_back(name);
    }
    listed.insert(listed.end(), dropped.begin(), dropped.end());
    files_.WriteAtomically(folder_ / record_name, record_text(listed));
    for (auto pending = pending_.begin(); pending != pending_.end();
         pending = pending_.erase(pending))
      files_.Rename(pending->second, folder_ / pending->first);
    for (const std::string& name : dropped) files_.Remove(folder_ / name);
    if (!dropped.empty()) files_.WriteAtomically(folder_ / record_name, record_text(names_));
  }

 private:
  FileSystem& files_;
  fs::path folder_;
  std::vector<std::pair<std::string, fs::path>> pending_;  // name, temporary file not yet put
  std::vector<std::string> names_;
};

// Draws each chart into set as .svg and .png, asking stop_requested before each SVG (the PNGs,
// most of the time, are drawn together, on every core).
void AddCharts(FileSet& set, const std::vector<plots::Chart>& charts,
               const std::function<bool()>& stop_requested) {
  std::vector<std::string> svgs;
  for (const plots::Chart& chart : charts) {
    if (stop_requested && stop_requested()) throw plan::PlanStopped();
    svgs.push_back(plots::ChartSvg(chart));
  }
  const std::vector<std::string> pngs = plots::ChartPngs(charts);
  for (size_t c = 0; c < charts.size(); ++c) {
    set.Add(charts[c].file_stem + ".svg", svgs[c]);
    set.Add(charts[c].file_stem + ".png", pngs[c]);
  }
}

std::vector<fs::path> PathsOf(const fs::path& folder, const std::vector<std::string>& names) {
  std::vector<fs::path> paths;
  for (const std::string& name : names) paths.push_back(folder / name);
  return paths;
}

// Whether one of charts is drawn into the file name.
bool Draws(const std::vector<plots::Chart>& charts, std::string_view name) {
  return std::any_of(charts.begin(), charts.end(), [name](const plots::Chart& chart) {
    return name == chart.file_stem + ".svg" || name == chart.file_stem + ".png";
  });
}

// A report's folder, made and held, with the temporary files a killed writer of a report left
// removed; refuses the files of the user's with a report's names.
struct ReportFolder {
  std::unique_ptr<FolderLock> lock;
  StudyFolder found;
};

ReportFolder HoldReportFolder(FileSystem& files, const fs::path& folder, const char* what) {
  files.MakeFolder(folder);
  ReportFolder held{files.LockFolder(folder, StudyLockName(std::nullopt)), {}};
  held.found = LookAtStudyFolder(files, folder);
  RemoveTemporaries(files, folder, held.found, IsReportFileName);
  std::vector<std::string> unowned;
  for (const std::string& name : held.found.Unowned())
    if (IsReportFileName(name)) unowned.push_back(name);
  if (!unowned.empty()) {
    throw plan::InputError(folder.string() + ": holds files named as " + what +
                           " that no plan or study here wrote (" + NameList(unowned) +
                           "); move or rename them, or write " + what + " elsewhere");
  }
  return held;
}

nlohmann::json OrNull(const std::optional<double>& x) {
  return x ? nlohmann::json(*x) : nlohmann::json();
}

nlohmann::json OrNull(const std::optional<int64_t>& x) {
  return x ? nlohmann::json(*x) : nlohmann::json();
}

nlohmann::json RangeOrNull(const std::optional<plan::ValueRange>& r) {
  return r ? nlohmann::json::array({r->low, r->high}) : nlohmann::json();
}

nlohmann::json SurveyOrNull(const std::optional<plan::DensitySurvey>& survey) {
  return survey ? nlohmann::json::array({survey->animals, survey->area_km2}) : nlohmann::json();
}

nlohmann::json InputsOf(const plan::PlanSettings& s) {
  return {
      {"density", s.density},
      {"reduction", s.reduction},
      {"reduction_source", s.reduction_from_study ? "study" : "typed"},
      {"alpha", s.alpha},
      {"power", s.power},
      {"dispersion", s.dispersion},
      {"test", s.test ? nlohmann::json(plan::TestName(*s.test)) : nlohmann::json()},
      {"catch_probability", OrNull(s.catch_probability)},
      {"observed_catches", OrNull(s.observed_catches)},
      {"observed_soaks", OrNull(s.observed_soaks)},
      {"observed_dispersion", OrNull(s.observed_dispersion)},
      {"observed_rate", OrNull(s.observed_rate)},
      {"observed_density", OrNull(s.observed_density)},
      {"observed_combination", OrNull(s.observed_combination)},
      {"control_rate", OrNull(s.control_rate)},
      {"allocation", s.allocation},
      {"treatment_soak_factor", s.treatment_soak_factor},
      {"treatment_combination", OrNull(s.treatment_combination)},
      {"soaks", OrNull(s.soaks)},
      {"vessel_cv", OrNull(s.vessel_cv)},
      {"vessel_k", OrNull(s.vessel_k)},
      {"soaks_per_vessel", s.soaks_per_vessel},
      {"design", plan::DesignName(s.design)},
      {"combination", s.combination},
      {"simulations", s.simulations},
      {"seed", s.seed},
      {"reduction_sd", OrNull(s.reduction_sd)},
      {"reduction_range", RangeOrNull(s.reduction_range)},
      {"density_interval", RangeOrNull(s.density_interval)},
      {"density_survey", SurveyOrNull(s.density_survey)},
      {"observed_density_interval", RangeOrNull(s.observed_density_interval)},
      {"observed_density_survey", SurveyOrNull(s.observed_density_survey)},
      {"assurance", s.assurance},
      {"vessel_treatment_cv", OrNull(s.vessel_treatment_cv)},
  };
}

std::string IntervalMethod(plan::CatchSource source) {
  switch (source) {
    case plan::CatchSource::kEveryCrossing:
    case plan::CatchSource::kGivenQ:
      return "the catch area's 95 % interval carried through; q taken as exact";
    case plan::CatchSource::kFieldCount:
      return "MOVER on the log scale: Garwood's interval of the field count (the exact "
             "negative-binomial interval under a dispersion), Clopper-Pearson intervals of the "
             "target and calibration rows' shares caught (none on the calibration row itself), "
             "and the densities' intervals where given";
    case plan::CatchSource::kFieldRate:
      return "MOVER on the log scale of the rows' Clopper-Pearson intervals; the bare field rate "
             "carries no uncertainty";
    case plan::CatchSource::kKnownRate:
      return "none: the control rate is taken as exact";
    case plan::CatchSource::kCountAlone:
      return "Garwood's exact interval of the field count (the exact negative-binomial interval "
             "under a dispersion)";
  }
  return "";
}

// "every 100 m, 145 dB", "at 0, 100, 700 m, 145 dB".
std::string PingersText(const DeterrentParams& d) {
  std::string text;
  if (d.spacing_m) {
    text = "every " + plan::ReadableText(*d.spacing_m) + " m";
  } else {
    for (const double p : d.positions_m)
      text += (text.empty() ? "at " : ", ") + plan::ReadableText(p);
    text += " m";
  }
  return text + ", " + plan::ReadableText(d.source_level_db) + " dB, " +
         plan::ReadableText(d.frequency_khz) + " kHz, L50 " +
         plan::ReadableText(d.response_level50_db) + " dB";
}

// The presence chart of the study whose record is at record_path: none without a record or
// without pingers.
std::vector<plots::Chart> PresenceChartOf(FileSystem& files, const fs::path& record_path) {
  const std::optional<std::string> text = files.Read(record_path);
  if (!text) return {};
  const StudyRecord record = ParseStudyRecord(*text, record_path.string());
  if (record.presence.empty()) return {};
  const StudyGrid grid(record.definition);
  std::vector<plots::CombinationPresence> presence;
  for (const auto& [combination, figures] : record.presence) {
    if (combination > grid.Size()) continue;
    const Combination c = grid.At(combination);
    if (c.deterrent) presence.push_back({combination, PingersText(*c.deterrent), figures});
  }
  std::vector<plots::Chart> charts;
  if (std::optional<plots::Chart> chart = plots::PresenceChart(presence))
    charts.push_back(std::move(*chart));
  return charts;
}

}  // namespace

std::string ChartsSkippedNote(int64_t combinations) {
  return "no % caught or catch area charts: " + std::to_string(combinations) +
         " combinations are more than " + std::to_string(plots::kMostChartedCombinations) +
         " that a chart can show apart";
}

std::string PlanJsonText(const plan::TrialPlan& trial_plan, const PlanSource& source,
                         const std::vector<std::string>& file_names) {
  const plan::PlanSettings& s = trial_plan.settings;
  const bool simulated = plan::SimulatesCatches(s);
  nlohmann::json json = {
      {"format", 1},
      {"results", source.results.empty() ? nlohmann::json() : nlohmann::json(source.results)},
      {"study_complete", source.study_complete},
      {"inputs", InputsOf(s)},
      {"method",
       {{"catch_source", plan::SourceName(trial_plan.source)},
        {"catch_interval", IntervalMethod(trial_plan.source)},
        {"sizing", simulated
                       ? "simulation search on common random numbers (clustered_power), power and "
                         "size with 95 % Clopper-Pearson intervals of their Monte-Carlo error; the "
                         "smallest size from which every size checked reaches the target"
                       : "exact power summed over both arms' totals (Poisson, or negative binomial "
                         "NB(n k, n mu)); the smallest size from which every size checked reaches "
                         "the target"},
        {"test", plan::TestName(plan::PlannedTest(s))},
        {"analysis", plan::AnalysisText(s)},
        {"uncertain_parameters", trial_plan.uncertain_columns},
        {"assurance",
         "expected power over " + std::to_string(plan::kCatchNodes) +
             " Latin-hypercube nodes of the catch rate's distribution (Jeffreys' posteriors of "
             "the field count and the study's shares; densities log-normal or from a survey's "
             "count) and " +
             std::to_string(plan::kReductionNodes) +
             " quantile nodes of the reduction's (typed, or Jeffreys' posterior of the study's "
             "paired catches), over " +
             (trial_plan.uncertain_columns.empty()
                  ? std::string("the one set of inputs")
                  : plan::DrawsText(trial_plan) + " as equally likely scenarios") +
             ", exact for catches without vessels, simulated (one node per simulated trial) for "
             "clustered ones"},
        {"closed_forms",
         "Zhu & Lakkis (2014) methods 1, 2 (the Wald formula) and 3, as quick "
         "looks with the exact power of the plan's test at their sizes"}}},
      {"seed", s.seed},
      {"simulations", simulated ? s.simulations : 0},
      {"assumptions", plan::PlanAssumptions(trial_plan)},
      {"rows", trial_plan.rows.size()},
      {"files", file_names},
  };
  if (trial_plan.has_study) {
    json["catch_probability"] = {{"value", trial_plan.catch_probability.value},
                                 {"low95", trial_plan.catch_probability.low95},
                                 {"high95", trial_plan.catch_probability.high95}};
    json["calibration_combination"] = trial_plan.calibration_combination > 0
                                          ? nlohmann::json(trial_plan.calibration_combination)
                                          : nlohmann::json();
  }
  return json.dump(2) + "\n";
}

std::vector<fs::path> WritePlanFiles(FileSystem& files,
                                     const std::optional<plan::ResultsTable>& table,
                                     const plan::TrialPlan& trial_plan, const PlanSource& source,
                                     const fs::path& folder,
                                     const std::function<bool()>& stop_requested,
                                     EarlierPlan earlier) {
  const ReportFolder held = HoldReportFolder(files, folder, "a plan's files");
  const std::string record(kPlanRecordName);
  std::vector<std::string> replaced = held.found.OwnedBy(record);
  // The charts of the folder's study that its plan drew again stay the study's when it goes.
  const auto study = held.found.records.find(StudyRecordName(std::nullopt));
  if (study != held.found.records.end() && study->second.files) {
    std::erase_if(replaced, [&](const std::string& name) {
      return name != record && std::find(study->second.files->begin(), study->second.files->end(),
                                         name) != study->second.files->end();
    });
  }
  const auto refuse_unless_told = [&] {
    if (!replaced.empty() && earlier == EarlierPlan::kRefuse) {
      throw EarlierFilesInTheWay(folder.string() + ": holds an earlier plan's files (" +
                                 NameList(replaced) + "); write the plan elsewhere, or replace it");
    }
  };
  refuse_unless_told();
  std::vector<plots::Chart> charts = plots::PlanCharts(table, trial_plan);
  if (!source.results.empty()) {
    for (plots::Chart& chart : PresenceChartOf(
             files, fs::path(source.results).parent_path() / StudyRecordName(std::nullopt)))
      charts.push_back(std::move(chart));
  }
  // A study's charts are replaced by its own plan's; another study's are an earlier plan's.
  const bool own_study =
      !source.results.empty() &&
      fs::absolute(source.results).lexically_normal() ==
          fs::absolute(folder / StudyResultsName(std::nullopt)).lexically_normal();
  if (!own_study) {
    for (const NamedFile& file : held.found.files) {
      if (Draws(charts, file.name) && !file.owner.empty() && file.owner != record)
        replaced.push_back(file.name);
    }
    refuse_unless_told();
  }
  FileSet set(files, folder);
  set.Add(std::string(kPlanTableName), plan::PlanCsvText(trial_plan));
  AddCharts(set, charts, stop_requested);
  const auto plan_json = [&](std::vector<std::string> names) {
    names.insert(names.begin() + 1, record);
    return PlanJsonText(trial_plan, source, names);
  };
  set.Commit(record, plan_json, replaced);
  std::vector<std::string> names = set.Names();
  names.insert(names.begin() + 1, record);
  return PathsOf(folder, names);
}

std::vector<fs::path> WriteStudyCharts(FileSystem& files, const plan::ResultsTable& table,
                                       const fs::path& folder,
                                       const std::function<bool()>& stop_requested) {
  std::vector<plots::Chart> charts = plots::StudyCharts(table);
  for (plots::Chart& chart : PresenceChartOf(files, folder / StudyRecordName(std::nullopt)))
    charts.push_back(std::move(chart));
  if (charts.empty()) return {};
  const ReportFolder held = HoldReportFolder(files, folder, "a study's charts");
  const std::string record = StudyRecordName(std::nullopt);
  const fs::path record_path = folder / record;
  const std::optional<std::string> record_text = files.Read(record_path);
  if (!record_text) {
    throw plan::InputError(folder.string() + ": no " + record +
                           ", beside which a study's charts are written");
  }
  const StudyRecord study = ParseStudyRecord(*record_text, record_path.string());
  // The study's files other than its charts stay as its record lists them.
  std::vector<std::string> own, replaced;
  for (const std::string& name :
       study.files.value_or(std::vector<std::string>{StudyResultsName(std::nullopt), record})) {
    if (!IsReportFileName(name)) own.push_back(name);
  }
  for (const std::string& name : held.found.OwnedBy(record))
    if (IsReportFileName(name)) replaced.push_back(name);
  for (const NamedFile& file : held.found.files) {
    if (file.owner == kPlanRecordName && Draws(charts, file.name)) {
      throw plan::InputError(folder.string() +
                             ": holds a plan whose charts the study's would "
                             "replace (" +
                             file.name + "); make the plan again instead");
    }
  }
  FileSet set(files, folder);
  AddCharts(set, charts, stop_requested);
  set.Commit(
      record,
      [&](const std::vector<std::string>& names) {
        std::vector<std::string> listed = own;
        listed.insert(listed.end(), names.begin(), names.end());
        return StudyRecordWithFiles(*record_text, listed, record_path.string());
      },
      replaced);
  return PathsOf(folder, set.Names());
}

StudyReport WriteStudyReport(FileSystem& files, const fs::path& folder,
                             const std::optional<plan::PlanSettings>& settings,
                             const plan::PlanEvents& events, bool study_changed) {
  const StudyFolder found = LookAtStudyFolder(files, folder);
  const bool plan_there = !found.OwnedBy(kPlanRecordName).empty();
  const std::vector<std::string> study_files = found.OwnedBy(StudyRecordName(std::nullopt));
  const bool charts_there =
      std::any_of(study_files.begin(), study_files.end(),
                  [](const std::string& name) { return IsReportFileName(name); });
  if (!study_changed && (plan_there || charts_there)) return {ReportOutcome::kUnchanged, {}};
  if (study_changed && plan_there) return {ReportOutcome::kPlanOutdated, {}};
  const fs::path results = folder / StudyResultsName(std::nullopt);
  const plan::ResultsTable table =
      plan::ReadPlannedStudy(files, results, plan::IncompleteStudy::kAllow).table;
  if (!settings)
    return {ReportOutcome::kWritten, WriteStudyCharts(files, table, folder, events.stop_requested)};
  return {ReportOutcome::kWritten,
          WritePlanFiles(files, table, plan::MakeTrialPlan(table, *settings, events),
                         {results.string(), true}, folder, events.stop_requested)};
}

}  // namespace zelmora::report
