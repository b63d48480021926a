#include "planner/planner_window.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>

#include "planner/plan_form.h"
#include "planner/study_form.h"
#include "study/study_definition.h"

namespace zelmora::planner {

PlannerWindow::PlannerWindow(QWidget* parent)
    : QMainWindow(parent), tabs_(new QTabWidget), study_(new StudyForm), plan_(new PlanForm) {
  setWindowTitle(tr("Zelmora planner"));
  tabs_->addTab(study_, tr("&Study"));
  tabs_->addTab(plan_, tr("P&lan"));
  setCentralWidget(tabs_);
  study_->ParameterField(StudyParameter::kSpeed).setFocus();  // where a new study starts
  ask_before_close_ = [this] {
    return QMessageBox::question(this, windowTitle(),
                                 tr("A study is running. Stop it and close?\n"
                                    "Its finished combinations are kept in its folder; Resume "
                                    "goes on with the rest."),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };
  connect(study_, &StudyForm::resultsChanged, this, [this] {
    plan_->SetResults(study_->Results(), study_->Folder() / "results.csv",
                      study_->ResultsComplete());
    plan_->ShowPlanning(study_->Planning());
  });
  connect(study_, &StudyForm::runEnded, this, [this] {
    if (close_when_stopped_) close();
  });
}

void PlannerWindow::closeEvent(QCloseEvent* event) {
  if (!study_->Running()) {
    event->accept();
    return;
  }
  event->ignore();
  if (close_when_stopped_ || ask_before_close_()) {
    close_when_stopped_ = true;
    study_->Stop();
  }
}

}  // namespace zelmora::planner
