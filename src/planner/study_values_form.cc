#include "planner/study_values_form.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>

#include "planner/file_dialogs.h"
#include "planner/form_parts.h"
#include "planner/problem_text.h"
#include "study/study_file.h"
#include "support/input_error.h"
#include "support/number_text.h"

namespace zelmora::planner {
namespace {

// How long typing pauses before the study's work is worked out again.
constexpr int kEstimateDelayMs = 200;

// A parameter's name as its field's label, from its help: "swimming speed, metres per second
// (at least 0.01)" gives "Swimming speed (metres per second)"; the range stays in the tooltip.
QString ParameterLabel(const StudyParameterInfo& info) {
  const QString help = QString::fromUtf8(info.help.data(), static_cast<int>(info.help.size()));
  const int comma = help.indexOf(',');
  QString label = comma < 0 ? help.left(help.indexOf(" (")) : help.left(comma);
  if (comma >= 0) label += " (" + help.mid(comma + 2, help.indexOf(" (", comma) - comma - 2) + ")";
  label[0] = label[0].toUpper();
  return label;
}

// The unit a used value is said in, by parameter (kStudyParameters' order).
constexpr const char* kUnits[] = {" m/s", " s", "°", " %", "", "", " m", " h"};

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ",") + text;
  return joined;
}

}  // namespace

StudyValuesForm::StudyValuesForm(QWidget* parent)
    : QWidget(parent),
      fixed_trials_(new QRadioButton(tr("Fi&xed number of trials"))),
      precision_target_(new QRadioButton(tr("Pre&cision target"))),
      trials_(new QLineEdit),
      half_width_(new QLineEdit),
      relative_half_width_(new QLineEdit),
      max_trials_(new QLineEdit),
      block_(new QLineEdit),
      seed_(new QLineEdit),
      threads_(new QSpinBox),
      folder_(new QLineEdit),
      browse_(EnterButton(tr("Bro&wse…"))),
      work_line_(new QLabel) {
  const StudyDefinition defaults;
  auto* values = new QFormLayout;
  for (const StudyParameterInfo& info : kStudyParameters) {
    const auto i = static_cast<size_t>(info.parameter);
    auto* field = new QLineEdit(QString::fromStdString(Joined(defaults.ValuesOf(info.parameter))));
    field->setToolTip(QString::fromUtf8(info.help.data(), static_cast<int>(info.help.size())) +
                      tr("\nOne value, a list a,b,c or a range from:to:step."));
    field->setPlaceholderText(tr("value, a,b,c or from:to:step"));
    field->setObjectName(QString::fromUtf8(info.key.data(), static_cast<int>(info.key.size())));
    auto* note = new QLabel;
    note->setWordWrap(true);
    note->hide();
    auto* cell = new QVBoxLayout;
    cell->setSpacing(0);
    cell->addWidget(field);
    cell->addWidget(note);
    parameters_[i] = field;
    notes_[i] = note;
    values->addRow(ParameterLabel(info) + ":", cell);
    connect(field, &QLineEdit::textChanged, this, &StudyValuesForm::changed);
  }
  auto* algorithm_row = new QHBoxLayout;
  for (const TurnAlgorithmInfo& info : kTurnAlgorithms) {
    auto* box =
        new QCheckBox(QString::fromUtf8(info.name.data(), static_cast<int>(info.name.size())));
    box->setToolTip(QString::fromUtf8(info.help.data(), static_cast<int>(info.help.size())));
    box->setChecked(std::find(defaults.algorithms.begin(), defaults.algorithms.end(),
                              info.algorithm) != defaults.algorithms.end());
    algorithms_.push_back(box);
    algorithm_row->addWidget(box);
    connect(box, &QCheckBox::toggled, this, &StudyValuesForm::changed);
  }
  algorithm_row->addStretch();
  values->addRow(tr("Turn algorithms:"), algorithm_row);
  auto* values_box = new QGroupBox(tr("Parameters"));
  values_box->setLayout(values);

  trials_->setText(QString::number(defaults.budget.trials));
  max_trials_->setText(QString::number(defaults.budget.max_trials));
  half_width_->setPlaceholderText(tr("percentage points"));
  relative_half_width_->setPlaceholderText(tr("share of % caught"));
  block_->setPlaceholderText(tr("automatic"));
  block_->setObjectName(QStringLiteral("block"));
  block_->setToolTip(
      tr("Trials per block. Stop waits for the blocks in flight: left empty, blocks are kept "
         "short enough for Stop to act within half a second."));
  seed_->setText(QString::number(defaults.seed));
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  threads_->setRange(1, std::max(cores, 256));
  threads_->setValue(cores);
  fixed_trials_->setChecked(true);
  auto* budget = new QGridLayout;
  budget->addWidget(fixed_trials_, 0, 0);
  budget->addWidget(trials_, 0, 1, 1, 3);
  budget->addWidget(precision_target_, 1, 0, 1, 4);
  auto* half_width_label = new QLabel(tr("H&alf-width:"));
  half_width_label->setBuddy(half_width_);
  budget->addWidget(half_width_label, 2, 0, Qt::AlignRight);
  budget->addWidget(half_width_, 2, 1);
  auto* relative_label = new QLabel(tr("or relat&ive:"));
  relative_label->setBuddy(relative_half_width_);
  budget->addWidget(relative_label, 2, 2);
  budget->addWidget(relative_half_width_, 2, 3);
  auto* max_label = new QLabel(tr("At &most:"));
  max_label->setBuddy(max_trials_);
  budget->addWidget(max_label, 3, 0, Qt::AlignRight);
  budget->addWidget(max_trials_, 3, 1, 1, 3);
  auto* run_settings = new QFormLayout;
  run_settings->addRow(tr("Trials per &block:"), block_);
  run_settings->addRow(tr("S&eed:"), seed_);
  run_settings->addRow(tr("&Threads:"), threads_);
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(folder_, 1);
  folder_row->addWidget(browse_);
  folder_->setText(QDir::current().filePath(QStringLiteral("study")));
  folder_->setObjectName(QStringLiteral("folder"));
  auto* folder_label = new QLabel(tr("Fol&der:"));
  folder_label->setBuddy(folder_);
  run_settings->addRow(folder_label, folder_row);
  auto* budget_box = new QGroupBox(tr("Animals per combination"));
  auto* budget_layout = new QVBoxLayout(budget_box);
  budget_layout->addLayout(budget);
  budget_layout->addLayout(run_settings);
  work_line_->setWordWrap(true);
  work_line_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(values_box);
  layout->addWidget(budget_box);
  layout->addWidget(work_line_);
  layout->addStretch();

  // Tab goes down the values, then along the budget and the run's settings.
  std::vector<QWidget*> order(parameters_.begin(), parameters_.end());
  order.insert(order.end(), algorithms_.begin(), algorithms_.end());
  order.insert(order.end(),
               {fixed_trials_, trials_, precision_target_, half_width_, relative_half_width_,
                max_trials_, block_, seed_, threads_, folder_, browse_});
  for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  UpdateBudgetFields();
  connect(fixed_trials_, &QRadioButton::toggled, this, [this] {
    UpdateBudgetFields();
    emit changed();
  });
  for (QLineEdit* field : {trials_, half_width_, relative_half_width_, max_trials_, block_, seed_})
    connect(field, &QLineEdit::textChanged, this, &StudyValuesForm::changed);
  connect(threads_, &QSpinBox::valueChanged, this, &StudyValuesForm::changed);
  connect(browse_, &QPushButton::clicked, this, [this] {
    const QString folder = FolderToUse(this, tr("Folder of the study"));
    if (!folder.isEmpty()) folder_->setText(folder);
  });
  work_timer_.setSingleShot(true);
  work_timer_.setInterval(kEstimateDelayMs);
  connect(this, &StudyValuesForm::changed, &work_timer_, qOverload<>(&QTimer::start));
  connect(&work_timer_, &QTimer::timeout, this, &StudyValuesForm::Estimate);
  Estimate();
}

QLineEdit& StudyValuesForm::ParameterField(StudyParameter parameter) const {
  return *parameters_[static_cast<size_t>(parameter)];
}

QWidget& StudyValuesForm::LastField() const {
  return *browse_;
}

std::filesystem::path StudyValuesForm::Folder() const {
  return folder_->text().trimmed().toStdString();
}

void StudyValuesForm::SetFolder(const std::filesystem::path& folder) {
  folder_->setText(QString::fromStdString(folder.string()));
}

int StudyValuesForm::Threads() const {
  return threads_->value();
}

void StudyValuesForm::SetLegsPerSecond(double legs_per_second_per_thread) {
  if (legs_per_second_per_thread > 0) legs_per_second_ = legs_per_second_per_thread;
  Estimate();
}

QString StudyValuesForm::NoteOf(StudyParameter parameter) const {
  return notes_[static_cast<size_t>(parameter)]->text();
}

QString StudyValuesForm::WorkLine() const {
  return work_line_->text();
}

void StudyValuesForm::UpdateBudgetFields() {
  const bool fixed = fixed_trials_->isChecked();
  trials_->setEnabled(fixed);
  half_width_->setEnabled(!fixed);
  relative_half_width_->setEnabled(!fixed);
  max_trials_->setEnabled(!fixed);
}

StudyDefinition StudyValuesForm::Definition() const {
  StudyDefinition d;
  const auto set = [&d](const QString& label, std::string_view key, const QLineEdit& field) {
    try {
      SetStudyKey(d, key, field.text().trimmed().toStdString());
    } catch (const InputError& error) {
      throw InputError(label.toStdString() + ": " + error.what());
    }
  };
  for (const StudyParameterInfo& info : kStudyParameters)
    set(ParameterLabel(info), info.key, ParameterField(info.parameter));
  std::vector<std::string> names;
  for (QCheckBox* box : algorithms_)
    if (box->isChecked()) names.push_back(box->text().toStdString());
  if (names.empty()) throw InputError("Turn algorithms: choose at least one");
  SetStudyKey(d, "algorithm", Joined(names));
  set(tr("Seed"), "seed", *seed_);
  const bool fixed = fixed_trials_->isChecked();
  if (fixed) {
    set(tr("Fixed number of trials"), "trials", *trials_);
  } else {
    if (half_width_->text().trimmed().isEmpty() && relative_half_width_->text().trimmed().isEmpty())
      throw InputError("Precision target: give a half-width or a relative one");
    if (!half_width_->text().trimmed().isEmpty()) set(tr("Half-width"), "half_width", *half_width_);
    if (!relative_half_width_->text().trimmed().isEmpty())
      set(tr("Relative half-width"), "relative_half_width", *relative_half_width_);
    set(tr("At most"), "max_trials", *max_trials_);
  }
  if (block_->text().trimmed().isEmpty()) {
    d.budget.block = QuickStopBlock(d);
  } else {
    set(tr("Trials per block"), "block", *block_);
  }
  CheckTrialBudget(d.budget, fixed);
  d.planning = planning_;
  d.deterrent = deterrent_;
  d.uncertain = uncertain_;
  return d;
}

void StudyValuesForm::Show(const StudyDefinition& d) {
  for (const StudyParameterInfo& info : kStudyParameters)
    ParameterField(info.parameter)
        .setText(QString::fromStdString(Joined(d.ValuesOf(info.parameter))));
  for (size_t i = 0; i < algorithms_.size(); ++i) {
    algorithms_[i]->setChecked(std::find(d.algorithms.begin(), d.algorithms.end(),
                                         kTurnAlgorithms[i].algorithm) != d.algorithms.end());
  }
  const TrialBudget& b = d.budget;
  (b.HasPrecisionTarget() ? precision_target_ : fixed_trials_)->setChecked(true);
  trials_->setText(QString::number(b.trials));
  half_width_->setText(b.half_width_points > 0
                           ? QString::fromStdString(ShortestText(b.half_width_points))
                           : QString());
  relative_half_width_->setText(b.relative_half_width > 0
                                    ? QString::fromStdString(ShortestText(b.relative_half_width))
                                    : QString());
  max_trials_->setText(QString::number(b.max_trials));
  block_->setText(QString::number(b.block));
  seed_->setText(QString::number(d.seed));
  planning_ = d.planning;
  deterrent_ = d.deterrent;
  uncertain_ = d.uncertain;
}

void StudyValuesForm::Estimate() {
  work_timer_.stop();
  StudyDefinition definition;
  try {
    definition = Definition();
  } catch (...) {
    estimate_.Stop();
    ShowWork(std::nullopt,
             QString::fromStdString(ProblemText(Work::kRunStudy, std::current_exception())));
    return;
  }
  work_line_->setText(tr("Working out what the study asks…"));
  estimate_.Start([this, definition](LatestWork::Control&) -> std::function<void()> {
    try {
      StudyWork work = WorkOf(definition);
      CheckBlockStops(definition, work.most_legs_per_trial);
      return [this, work = std::move(work)]() mutable { ShowWork(std::move(work), {}); };
    } catch (...) {
      return [this, problem = QString::fromStdString(
                        ProblemText(Work::kRunStudy, std::current_exception()))] {
        ShowWork(std::nullopt, problem);
      };
    }
  });
}

void StudyValuesForm::ShowWork(std::optional<StudyWork> work, const QString& problem) {
  work_ = std::move(work);
  for (QLabel* note : notes_) {
    note->clear();
    note->hide();
  }
  if (!work_) {
    ShowMessageIn(*work_line_, problem.section('\n', 0, 0), true);
    emit workShown();
    return;
  }
  for (const ValueChange& change : work_->changes) {
    for (const StudyParameterInfo& info : kStudyParameters) {
      if (info.key != change.key) continue;
      QLabel* note = notes_[static_cast<size_t>(info.parameter)];
      const QString said =
          tr("%1 runs as %2%3")
              .arg(QString::fromStdString(change.given), QString::fromStdString(change.used),
                   QString::fromUtf8(kUnits[static_cast<size_t>(info.parameter)]));
      note->setText(note->text().isEmpty() ? said : note->text() + "; " + said);
      ShowMessageIn(*note, note->text(), true);
    }
  }
  ShowMessageIn(*work_line_,
                QString::fromStdString(WorkText(*work_, fixed_trials_->isChecked() == false,
                                                Threads(), legs_per_second_)) +
                    '.',
                false);
  emit workShown();
}

}  // namespace zelmora::planner
