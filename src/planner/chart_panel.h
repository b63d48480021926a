// Charts to choose from, one shown at a time: a list of their titles above the chart.
#pragma once

#include <QWidget>
#include <vector>

#include "plots/chart.h"

class QComboBox;
class QLabel;

namespace zelmora::planner {

class ChartView;

class ChartPanel : public QWidget {
  Q_OBJECT

 public:
  // placeholder is shown while there is no chart.
  ChartPanel(const QString& choice_label, const QString& placeholder, QWidget* parent = nullptr);

  // Offers charts; the chart chosen before stays chosen when one of the same file stem is
  // among them, else the first is shown.
  void SetCharts(std::vector<plots::Chart> charts);
  [[nodiscard]] const std::vector<plots::Chart>& Charts() const { return charts_; }
  // The chart shown, or nullptr.
  [[nodiscard]] const plots::Chart* Shown() const;
  [[nodiscard]] QComboBox& Choice() { return *choice_; }

 private:
  void Show(int index);

  QComboBox* choice_;
  ChartView* view_;
  std::vector<plots::Chart> charts_;
};

}  // namespace zelmora::planner
