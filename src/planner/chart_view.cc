#include "planner/chart_view.h"

#include <QPainter>
#include <algorithm>
#include <utility>

#include "plots/chart_render.h"

namespace zelmora::planner {

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(plots::kChartWidth / 4, plots::kChartHeight / 4);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ChartView::SetChart(std::optional<plots::Chart> chart) {
  chart_ = std::move(chart);
  update();
}

void ChartView::SetPlaceholder(const QString& text) {
  placeholder_ = text;
  update();
}

QSize ChartView::sizeHint() const {
  return {plots::kChartWidth / 2, plots::kChartHeight / 2};
}

int ChartView::heightForWidth(int width) const {
  return width * plots::kChartHeight / plots::kChartWidth;
}

void ChartView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!chart_) {
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, placeholder_);
    return;
  }
  // The largest rectangle of the chart's proportions, centred.
  const double scale = std::min(static_cast<double>(width()) / plots::kChartWidth,
                                static_cast<double>(height()) / plots::kChartHeight);
  const int w = static_cast<int>(plots::kChartWidth * scale);
  const int h = static_cast<int>(plots::kChartHeight * scale);
  painter.setViewport((width() - w) / 2, (height() - h) / 2, w, h);
  painter.setWindow(0, 0, plots::kChartWidth, plots::kChartHeight);
  plots::DrawChart(*chart_, painter);
}

}  // namespace zelmora::planner
