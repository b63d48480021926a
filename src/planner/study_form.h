// The study tab: a study's values, its run with progress, its rows as they finish and the chart
// of its catch area per soak.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/run_progress.h"
#include "plan/results_table.h"
#include "planner/background_work.h"
#include "planner/problem_text.h"
#include "study/study_definition.h"
#include "study/study_record.h"
#include "study/study_runner.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;

namespace zelmora::planner {

class ChartPanel;
class ResultRowsModel;

class StudyForm : public QWidget {
  Q_OBJECT

 public:
  explicit StudyForm(QWidget* parent = nullptr);
  // Stops a run in hand and waits for it (at most the blocks in flight).
  ~StudyForm() override;

  // The study the fields define, read as the command line reads its options; a field left
  // empty as block gets QuickStopBlock. Raises InputError naming the field.
  [[nodiscard]] StudyDefinition DefinitionFromFields() const;
  // Fills the fields with definition (each parameter's values as a list a,b,c).
  void ShowDefinition(const StudyDefinition& definition);

  // Opens a study file into the fields, or saves the fields as one; a failure is shown in the
  // window. Return whether they succeeded.
  bool OpenStudyFile(const std::filesystem::path& path);
  bool SaveStudyFile(const std::filesystem::path& path);
  // Shows the study in folder: its values, its rows and its chart. A folder that holds only the
  // complete shards of a study has them merged first, as the command line's merge does. Returns
  // whether it succeeded; a failure is shown in the window.
  bool OpenStudyFolder(const std::filesystem::path& folder);

  // Runs the study of the fields into the folder field's folder (Run), or goes on with the
  // study recorded there (Resume), on a thread of its own. Nothing while a run is in hand.
  void Run();
  void Resume();
  // Asks the run to stop after the blocks in flight; it ends with runEnded.
  void Stop();

  [[nodiscard]] bool Running() const { return running_; }
  // The [plan] table of the study shown (opened from a file or a folder).
  [[nodiscard]] const std::map<std::string, std::vector<std::string>>& Planning() const {
    return planning_;
  }
  [[nodiscard]] const plan::ResultsTable& Results() const;
  // Whether Results() are a complete study's: its run finished, or its record says complete.
  [[nodiscard]] bool ResultsComplete() const { return results_complete_; }
  [[nodiscard]] std::filesystem::path Folder() const;
  // The last message shown: what happened, or what went wrong and what to do.
  [[nodiscard]] QString Message() const;

  // The fields and buttons, for the window's tab order and for tests.
  [[nodiscard]] QLineEdit& ParameterField(StudyParameter parameter) const;
  [[nodiscard]] QPushButton& RunButton() const { return *run_; }
  [[nodiscard]] QPushButton& StopButton() const { return *stop_; }
  [[nodiscard]] QProgressBar& Progress() const { return *progress_; }
  [[nodiscard]] ChartPanel& Charts() const { return *charts_; }

 signals:
  // A run has ended: complete, stopped or failed (Message() says which).
  void runEnded();
  // Results() has other rows: a run finished or a folder was opened.
  void resultsChanged();

 private:
  void Start(bool resume);
  void Finished(std::optional<StudyRunEnding> ending, const StudyRecord& record,
                std::exception_ptr failure);
  void TakeReports();
  void ShowProgress(const RunProgress& progress);
  void RefreshChart();
  void SetRunning(bool running);
  void ShowProblem(Work work, std::exception_ptr failure);
  void ShowMessage(const QString& text, bool problem);
  void UpdateBudgetFields();

  std::array<QLineEdit*, kStudyParameters.size()> parameters_{};
  std::vector<QCheckBox*> algorithms_;
  QRadioButton* fixed_trials_;
  QRadioButton* precision_target_;
  QLineEdit* trials_;
  QLineEdit* half_width_;
  QLineEdit* relative_half_width_;
  QLineEdit* max_trials_;
  QLineEdit* block_;
  QLineEdit* seed_;
  QSpinBox* threads_;
  QLineEdit* folder_;
  QPushButton* browse_;
  QPushButton* open_file_;
  QPushButton* save_file_;
  QPushButton* open_folder_;
  QPushButton* run_;
  QPushButton* stop_;
  QPushButton* resume_;
  QProgressBar* progress_;
  QLabel* time_left_;
  QLabel* message_;
  QTableView* table_;
  ResultRowsModel* rows_;
  ChartPanel* charts_;
  QTimer chart_timer_;

  // The [plan] table of the study file opened last, kept for saving.
  std::map<std::string, std::vector<std::string>> planning_;

  bool running_ = false;
  bool results_complete_ = false;
  std::atomic<bool> stop_requested_{false};
  QElapsedTimer run_clock_;
  std::optional<RunProgress> run_start_;

  // What the run's thread hands over, taken by the window in one go (TakeReports).
  std::mutex reports_mutex_;
  std::vector<plan::ResultRow> reported_rows_;
  std::optional<RunProgress> reported_progress_;
  bool take_posted_ = false;

  BackgroundWork work_;  // last: stopped and waited for before the members above go
};

}  // namespace zelmora::planner
