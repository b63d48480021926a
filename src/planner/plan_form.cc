#include "planner/plan_form.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

#include "plan/plan_options.h"
#include "planner/chart_panel.h"
#include "planner/form_parts.h"
#include "planner/plan_rows_model.h"
#include "plots/plan_charts.h"
#include "report/plan_files.h"
#include "support/file_system.h"
#include "support/text_split.h"

namespace zelmora::planner {
namespace {

namespace fs = std::filesystem;

// An option's key as its field's label: "observed_rate" → "Observed rate".
QString OptionLabel(std::string_view key) {
  QString label = QString::fromUtf8(key.data(), static_cast<int>(key.size()));
  label.replace('_', ' ');
  label[0] = label[0].toUpper();
  return label;
}

// The charts of a plan: expected catch against density, then the power charts.
std::vector<plots::Chart> PlanCharts(const plan::ResultsTable& table,
                                     const plan::TrialPlan& trial_plan) {
  std::vector<plots::Chart> charts = {plots::ExpectedCatchChart(table, trial_plan)};
  for (plots::Chart& chart : plots::PowerCharts(table, trial_plan))
    charts.push_back(std::move(chart));
  return charts;
}

}  // namespace

PlanForm::PlanForm(QWidget* parent)
    : QWidget(parent),
      source_(new QLabel(tr("No results yet: run or open a study, or open a results file."))),
      open_results_(EnterButton(tr("Open res&ults file…"))),
      make_(EnterButton(tr("&Make plan"))),
      save_(EnterButton(tr("Sa&ve plan…"))),
      table_(new QTableView),
      rows_(new PlanRowsModel(this)),
      charts_(new ChartPanel(tr("C&hart:"), tr("The plan's charts appear here once it is made."))),
      message_(new QLabel) {
  auto* options = new QFormLayout;
  for (const plan::PlanOption& option : plan::kPlanOptions) {
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromUtf8(option.key.data(), static_cast<int>(option.key.size())));
    field->setToolTip(QString::fromUtf8(option.help.data(), static_cast<int>(option.help.size())));
    field->setPlaceholderText(option.list ? tr("a,b,c") : tr("default"));
    fields_.emplace(std::string(option.key), field);
    options->addRow(OptionLabel(option.key) + (option.required ? " *" : "") + ":", field);
  }
  Field("density").setText(QStringLiteral("0.5,1,2"));
  auto* options_box = new QGroupBox(tr("Plan (* must be given)"));
  options_box->setLayout(options);

  source_->setWordWrap(true);
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  save_->setEnabled(false);
  table_->setModel(rows_);
  auto* sides = ValuesBesideResults(options_box, table_, charts_);

  auto* top = new QHBoxLayout;
  top->addWidget(open_results_);
  top->addWidget(source_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(make_);
  buttons->addWidget(save_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(sides, 1);
  layout->addLayout(buttons);
  layout->addWidget(message_);

  std::vector<QWidget*> order = {open_results_};
  for (const plan::PlanOption& option : plan::kPlanOptions) order.push_back(&Field(option.key));
  order.insert(order.end(),
               std::initializer_list<QWidget*>{make_, save_, table_, &charts_->Choice()});
  for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  connect(make_, &QPushButton::clicked, this, &PlanForm::MakePlan);
  connect(save_, &QPushButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Folder for plan.csv and the charts"), QString::fromStdString(folder_.string()),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (!folder.isEmpty()) SavePlan(folder.toStdString());
  });
  connect(open_results_, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(this, tr("Open a study's results"), {},
                                                      tr("Results (*.csv);;All files (*)"));
    if (!path.isEmpty()) OpenResults(path.toStdString());
  });
}

PlanForm::~PlanForm() {
  work_.Wait();
}

QLineEdit& PlanForm::Field(std::string_view key) const {
  return *fields_.find(key)->second;
}

QString PlanForm::Message() const {
  return message_->text();
}

void PlanForm::SetResults(plan::ResultsTable table, const fs::path& folder) {
  results_ = std::move(table);
  ++results_version_;
  folder_ = folder;
  plan_.reset();
  rows_->Reset({});
  charts_->SetCharts({});
  save_->setEnabled(false);
  source_->setText(results_.rows.empty()
                       ? tr("No results yet: run or open a study, or open a results file.")
                       : tr("From %1 rows of %2.")
                             .arg(results_.rows.size())
                             .arg(QString::fromStdString(folder.string())));
}

bool PlanForm::OpenResults(const fs::path& path) {
  try {
    DiskFileSystem files;
    SetResults(plan::ReadResultsTable(files, path),
               path.has_parent_path() ? path.parent_path() : fs::path("."));
    ShowMessage(tr("Opened %1.").arg(QString::fromStdString(path.string())), false);
    return true;
  } catch (...) {
    ShowProblem(Work::kOpenStudy, std::current_exception());
    return false;
  }
}

void PlanForm::ShowPlanning(const std::map<std::string, std::vector<std::string>>& planning) {
  for (const auto& [key, texts] : planning) {
    const auto field = fields_.find(key);
    if (field == fields_.end()) continue;
    QStringList parts;
    for (const std::string& text : texts) parts << QString::fromStdString(text);
    field->second->setText(parts.join(','));
  }
}

std::map<std::string, std::vector<std::string>> PlanForm::Texts() const {
  std::map<std::string, std::vector<std::string>> texts;
  for (const auto& [key, field] : fields_) {
    const std::string text = field->text().trimmed().toStdString();
    if (text.empty()) continue;
    std::vector<std::string>& parts = texts[key];
    for (const std::string_view part : SplitText(text, ',')) parts.emplace_back(TrimBlanks(part));
  }
  return texts;
}

void PlanForm::MakePlan() {
  if (busy_) return;
  if (results_.rows.empty()) {
    ShowMessage(tr("There are no results to plan from.\nRun or open a study first, or open a "
                   "results file."),
                true);
    return;
  }
  SetBusy(true);
  ShowMessage(tr("Making the plan…"), false);
  work_.Start([this, table = results_, texts = Texts(), version = results_version_] {
    std::optional<plan::TrialPlan> made;
    std::exception_ptr failure;
    try {
      const plan::PlanSettings settings = plan::PlanSettingsOf(texts);
      plan::ValidatePlanSettings(settings);
      made = plan::MakeTrialPlan(table, settings);
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(
        this,
        [this, made = std::move(made), failure, version]() mutable {
          work_.Wait();
          SetBusy(false);
          if (version != results_version_) {
            ShowMessage(tr("The results changed while the plan was made: make it again."), false);
          } else if (failure) {
            ShowProblem(Work::kMakePlan, failure);
          } else {
            ShowPlan(std::move(*made));
          }
          emit planMade();
        },
        Qt::QueuedConnection);
  });
}

void PlanForm::ShowPlan(plan::TrialPlan trial_plan) {
  rows_->Reset(trial_plan.rows);
  charts_->SetCharts(PlanCharts(results_, trial_plan));
  ShowMessage(tr("Made the plan: %1 rows. Save it to write plan.csv and the charts.")
                  .arg(trial_plan.rows.size()),
              false);
  plan_ = std::move(trial_plan);
  save_->setEnabled(true);
}

void PlanForm::SavePlan(const fs::path& folder) {
  if (busy_ || !plan_) return;
  SetBusy(true);
  ShowMessage(tr("Saving the plan…"), false);
  work_.Start([this, table = results_, trial_plan = *plan_, folder] {
    std::vector<fs::path> written;
    std::exception_ptr failure;
    try {
      DiskFileSystem files;
      written = report::WritePlanFiles(files, table, trial_plan, folder);
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(
        this,
        [this, count = written.size(), folder, failure] {
          work_.Wait();
          SetBusy(false);
          if (failure) {
            ShowProblem(Work::kSavePlan, failure);
          } else {
            ShowMessage(tr("Saved plan.csv and %1 chart files in %2.")
                            .arg(count - 1)
                            .arg(QString::fromStdString(folder.string())),
                        false);
          }
          emit planSaved();
        },
        Qt::QueuedConnection);
  });
}

void PlanForm::SetBusy(bool busy) {
  busy_ = busy;
  make_->setEnabled(!busy);
  open_results_->setEnabled(!busy);
  save_->setEnabled(!busy && plan_.has_value());
}

void PlanForm::ShowProblem(Work work, std::exception_ptr failure) {
  ShowMessage(QString::fromStdString(ProblemText(work, failure)), true);
}

void PlanForm::ShowMessage(const QString& text, bool problem) {
  ShowMessageIn(*message_, text, problem);
}

}  // namespace zelmora::planner
