// The planner window: a study tab and a plan tab over the same results.
#pragma once

#include <QMainWindow>
#include <functional>

class QTabWidget;

namespace zelmora::planner {

class PlanForm;
class StudyForm;

class PlannerWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit PlannerWindow(QWidget* parent = nullptr);

  [[nodiscard]] StudyForm& Study() const { return *study_; }
  [[nodiscard]] PlanForm& Plan() const { return *plan_; }
  [[nodiscard]] QTabWidget& Tabs() const { return *tabs_; }

  // Whether closing asks first while a study runs; tests answer for the user through this.
  // The answer given is whether to stop the run and close.
  void SetCloseQuestion(std::function<bool()> ask) { ask_before_close_ = std::move(ask); }

 protected:
  // While a study runs, asks first; closing then stops the run and closes once it has ended
  // (its rows so far are saved in its folder, to resume).
  void closeEvent(QCloseEvent* event) override;

 private:
  QTabWidget* tabs_;
  StudyForm* study_;
  PlanForm* plan_;
  std::function<bool()> ask_before_close_;
  bool close_when_stopped_ = false;
};

}  // namespace zelmora::planner
