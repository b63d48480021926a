#include "planner/chart_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>

#include "planner/chart_view.h"

namespace zelmora::planner {

ChartPanel::ChartPanel(const QString& choice_label, const QString& placeholder, QWidget* parent)
    : QWidget(parent), choice_(new QComboBox), view_(new ChartView) {
  auto* label = new QLabel(choice_label);
  label->setBuddy(choice_);
  choice_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  view_->SetPlaceholder(placeholder);
  auto* top = new QHBoxLayout;
  top->addWidget(label);
  top->addWidget(choice_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addWidget(view_, 1);
  connect(choice_, &QComboBox::currentIndexChanged, this, &ChartPanel::Show);
}

void ChartPanel::SetCharts(std::vector<plots::Chart> charts) {
  const plots::Chart* shown = Shown();
  const std::string stem = shown ? shown->file_stem : std::string();
  charts_ = std::move(charts);
  int chosen = 0;
  for (size_t i = 0; i < charts_.size(); ++i)
    if (charts_[i].file_stem == stem) chosen = static_cast<int>(i);
  {
    const QSignalBlocker quiet(choice_);
    choice_->clear();
    for (const plots::Chart& chart : charts_) choice_->addItem(QString::fromStdString(chart.title));
    choice_->setCurrentIndex(charts_.empty() ? -1 : chosen);
  }
  choice_->setEnabled(charts_.size() > 1);
  Show(charts_.empty() ? -1 : chosen);
}

const plots::Chart* ChartPanel::Shown() const {
  const std::optional<plots::Chart>& chart = view_->Chart();
  return chart ? &*chart : nullptr;
}

void ChartPanel::Show(int index) {
  if (index < 0 || static_cast<size_t>(index) >= charts_.size()) {
    view_->SetChart(std::nullopt);
  } else {
    view_->SetChart(charts_[static_cast<size_t>(index)]);
  }
}

}  // namespace zelmora::planner
