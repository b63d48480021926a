// The study's values as a form: each parameter's values (one, a list a,b,c or a range
// from:to:step, as the command line takes them) with what its settings field's rule makes of
// them shown under it ("-1 runs as 0.01 m/s"); the turn algorithms; the animals per
// combination; the seed, the threads and the folder; and, as the values change, the work the
// study will be (animals to swim, about how long). The one place where the form's fields and
// StudyDefinition meet.
#pragma once

#include <QTimer>
#include <QWidget>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "planner/latest_work.h"
#include "planner/study_work.h"
#include "study/study_definition.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zelmora::planner {

class StudyValuesForm : public QWidget {
  Q_OBJECT

 public:
  explicit StudyValuesForm(QWidget* parent = nullptr);

  // The study the fields define, read as the command line reads its options; an empty block
  // gets QuickStopBlock. Raises InputError naming the field, also for a block too large for Stop
  // to take effect soon (CheckBlockStops).
  [[nodiscard]] StudyDefinition Definition() const;
  // Fills the fields with definition (each parameter's values as a list a,b,c); what the form has
  // no fields for (its [plan] table, its pingers and its [uncertain] table) is kept for running
  // and saving it again.
  void Show(const StudyDefinition& definition);
  // The [plan] table of the study shown last.
  [[nodiscard]] const std::map<std::string, std::vector<std::string>>& Planning() const {
    return planning_;
  }

  [[nodiscard]] std::filesystem::path Folder() const;
  void SetFolder(const std::filesystem::path& folder);
  [[nodiscard]] int Threads() const;
  // What a thread swims in a second, from a study this window ran: the time shown before Run
  // follows it from now on.
  void SetLegsPerSecond(double legs_per_second_per_thread);

  // What the rule makes of a parameter's values, as shown under its field ("" for nothing).
  [[nodiscard]] QString NoteOf(StudyParameter parameter) const;
  // The work of the study shown ("6 combinations, 60 000 animals …"), or what is wrong with it.
  [[nodiscard]] QString WorkLine() const;
  // The work of the values shown, once worked out (WorkOf); none while it is, or when they are
  // wrong.
  [[nodiscard]] const std::optional<StudyWork>& Work() const { return work_; }

  [[nodiscard]] QLineEdit& ParameterField(StudyParameter parameter) const;
  // The last field in the order Tab follows.
  [[nodiscard]] QWidget& LastField() const;
  // Whether the work line belongs to the values shown.
  [[nodiscard]] bool WorkUpToDate() const { return !work_timer_.isActive() && !estimate_.Busy(); }

 signals:
  // A value changed by hand or by Show.
  void changed();
  // The work line shows the work of the values shown.
  void workShown();

 private:
  void UpdateBudgetFields();
  void Estimate();
  void ShowWork(std::optional<StudyWork> work, const QString& problem);

  std::array<QLineEdit*, kStudyParameters.size()> parameters_{};
  std::array<QLabel*, kStudyParameters.size()> notes_{};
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
  QLabel* work_line_;

  std::map<std::string, std::vector<std::string>> planning_;
  std::array<std::vector<std::string>, kDeterrentParameters.size()> deterrent_;
  UncertainTable uncertain_;
  double legs_per_second_ = kLegsPerSecondPerThread;
  std::optional<StudyWork> work_;
  QTimer work_timer_;  // the work is worked out once typing pauses
  LatestWork estimate_;
};

}  // namespace zelmora::planner
