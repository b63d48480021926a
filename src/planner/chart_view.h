// A chart drawn in a window, scaled to the room it has and kept at the charts' proportions.
#pragma once

#include <QWidget>
#include <optional>

#include "plots/chart.h"

namespace zelmora::planner {

class ChartView : public QWidget {
  Q_OBJECT

 public:
  explicit ChartView(QWidget* parent = nullptr);

  // Shows chart from now on; nothing shows the placeholder text instead.
  void SetChart(std::optional<plots::Chart> chart);
  void SetPlaceholder(const QString& text);
  [[nodiscard]] const std::optional<plots::Chart>& Chart() const { return chart_; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<plots::Chart> chart_;
  QString placeholder_;
};

}  // namespace zelmora::planner
