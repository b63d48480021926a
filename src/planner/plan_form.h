// The plan tab: a trial plan from a study's results (or, with none, from a known control rate or
// field counts alone), its table of soaks per arm by the trial's test, what it assumes, its
// charts, and its files saved as the command line saves them.
#pragma once

#include <QWidget>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plan/results_table.h"
#include "plan/trial_plan.h"
#include "planner/background_work.h"
#include "planner/problem_text.h"
#include "plots/chart.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zelmora::planner {

class ChartPanel;
class PlanRowsModel;

class PlanForm : public QWidget {
  Q_OBJECT

 public:
  explicit PlanForm(QWidget* parent = nullptr);
  ~PlanForm() override;

  // The results the plan is made from, the results file they are recorded as (its folder is
  // where the plan's files go by default) and whether their study is complete. A plan on an
  // incomplete study is refused unless "allow incomplete" is ticked, as on the command line.
  void SetResults(plan::ResultsTable table, const std::filesystem::path& results_path,
                  bool complete);
  // Reads a results.csv as the planning reads it, and whether its study is complete from the
  // study.json beside it (complete when there is none); a failure is shown in the window.
  bool OpenResults(const std::filesystem::path& path);
  // Fills the fields from a study's [plan] table (key → texts); fields it does not name keep
  // their text.
  void ShowPlanning(const std::map<std::string, std::vector<std::string>>& planning);

  // The fields' texts by option key (a list split at its commas); empty fields left out.
  [[nodiscard]] std::map<std::string, std::vector<std::string>> Texts() const;

  // Makes the plan of the fields on a thread of its own; planMade when done (or failed).
  void MakePlan();
  // Writes plan.csv, plan.json and the charts into folder on a thread of its own, as the command
  // line writes them; planSaved when done (or failed).
  void SavePlan(const std::filesystem::path& folder);

  [[nodiscard]] bool Busy() const { return busy_; }
  [[nodiscard]] const std::optional<plan::TrialPlan>& Plan() const { return plan_; }
  [[nodiscard]] QString Message() const;
  // What the plan shown assumes ("This plan assumes every at-risk crossing …"), one per line.
  [[nodiscard]] QString Notes() const;
  // The sizes of the selected row by every test and closed form, and its warnings in full.
  [[nodiscard]] QString RowDetails() const;
  [[nodiscard]] QLineEdit& Field(std::string_view key) const;
  [[nodiscard]] QPushButton& MakeButton() const { return *make_; }
  [[nodiscard]] QPushButton& SaveButton() const { return *save_; }
  [[nodiscard]] QCheckBox& AllowIncomplete() const { return *allow_incomplete_; }
  [[nodiscard]] QTableView& Table() const { return *table_; }
  [[nodiscard]] PlanRowsModel& Rows() const { return *rows_; }
  [[nodiscard]] ChartPanel& Charts() const { return *charts_; }

 signals:
  void planMade();
  void planSaved();

 private:
  void ShowPlan(plan::TrialPlan trial_plan, std::vector<plots::Chart> charts);
  void ShowRowDetails();
  [[nodiscard]] std::optional<plan::ResultsTable> Study() const;
  void SetBusy(bool busy);
  void ShowProblem(Work work, std::exception_ptr failure);
  void ShowMessage(const QString& text, bool problem);

  std::map<std::string, QLineEdit*, std::less<>> fields_;
  QLabel* source_;
  QPushButton* open_results_;
  QPushButton* make_;
  QPushButton* save_;
  QCheckBox* allow_incomplete_;
  QLabel* notes_;
  QTableView* table_;
  QLabel* details_;
  PlanRowsModel* rows_;
  ChartPanel* charts_;
  QLabel* message_;

  plan::ResultsTable results_;
  int results_version_ = 0;  // counts SetResults: a plan made from older results is dropped
  std::filesystem::path results_path_;
  bool results_complete_ = true;
  std::optional<plan::TrialPlan> plan_;
  bool busy_ = false;
  BackgroundWork work_;  // last: waited for before the members above go
};

}  // namespace zelmora::planner
