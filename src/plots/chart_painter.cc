#include "plots/chart_painter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPolygonF>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "plots/chart_render.h"
#include "plots/png_image.h"

namespace zelmora::plots {
namespace {

QFont Scaled(QFont font, double factor) {
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * factor);
  } else {
    font.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * factor)));
  }
  return font;
}

QColor Between(const QColor& a, const QColor& b, double share_of_b) {
  const auto mix = [share_of_b](int x, int y) {
    return static_cast<int>(std::lround(x + (y - x) * share_of_b));
  };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// A series' colour, or the text's where it would not stand out from the background (the
// palette's black on a dark window).
QColor SeriesColourOn(int index, const ChartStyle& style) {
  const QColor colour = SeriesColour(index);
  return std::abs(colour.lightness() - style.background.lightness()) < 40 ? style.text : colour;
}

// The height text takes wrapped within width.
double WrappedHeight(const QFontMetricsF& metrics, double width, const QString& text) {
  return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
}

struct LegendEntry {
  QString text;
  QPen pen;
};

std::vector<LegendEntry> LegendOf(const Chart& chart, const ChartStyle& style, double line) {
  std::vector<LegendEntry> entries;
  for (const ChartSeries& s : chart.series) {
    entries.push_back({QString::fromStdString(s.name),
                       QPen(SeriesColourOn(s.colour, style), line, SeriesDash(s.dash))});
  }
  if (chart.reference_y && !chart.reference_label.empty()) {
    entries.push_back({QString::fromStdString(chart.reference_label),
                       QPen(style.reference, line * 0.6, Qt::DashLine)});
  }
  return entries;
}

QString AndMore(size_t count) {
  return QStringLiteral("and %1 more").arg(count);
}

// Draws a legend entry's line sample and its text at (left, top), the text within width; returns
// the height it took.
double DrawEntry(QPainter& painter, const LegendEntry& entry, const QFontMetricsF& metrics,
                 const QColor& text_colour, double left, double top, double width, bool wrap) {
  const double em = metrics.height();
  const double sample = 1.8 * em;
  painter.setPen(entry.pen);
  painter.drawLine(QPointF(left, top + em / 2), QPointF(left + sample, top + em / 2));
  painter.setPen(text_colour);
  const double text_width = std::max(width - sample - em / 2, em);
  const QRectF box(left + sample + em / 2, top, text_width,
                   wrap ? WrappedHeight(metrics, text_width, entry.text) : em);
  const QString text =
      wrap ? entry.text : metrics.elidedText(entry.text, Qt::ElideRight, box.width());
  painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | (wrap ? Qt::TextWordWrap : 0), text);
  return box.height();
}

}  // namespace

ChartStyle PaperStyle(const QFont& font) {
  ChartStyle style;
  style.font = font;
  return style;
}

ChartStyle WindowStyle(const QPalette& palette, const QFont& font) {
  ChartStyle style;
  style.font = font;
  style.background = palette.color(QPalette::Base);
  style.text = palette.color(QPalette::Text);
  style.subtitle = Between(style.background, style.text, 0.8);
  style.grid = Between(style.background, style.text, 0.15);
  style.reference = Between(style.background, style.text, 0.55);
  return style;
}

QPointF ChartFrame::At(double xv, double yv) const {
  const double across = (xv - x.low) / (x.high - x.low);
  const double up =
      y_log ? std::log(yv / y.low) / std::log(y.high / y.low) : (yv - y.low) / (y.high - y.low);
  return {area.left() + across * area.width(), area.bottom() - up * area.height()};
}

ChartFrame PaintChart(const Chart& chart, QPainter& painter, const QRectF& bounds,
                      const ChartStyle& style) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(bounds, style.background);
  const QFontMetricsF metrics(style.font, painter.device());
  const double em = metrics.height();
  const double pad = 0.6 * em;
  const double line = std::max(1.0, em / 7);
  const double inner_width = std::max(bounds.width() - 2 * pad, em);
  double top = bounds.top() + pad;

  // Title, and the subtitle where it leaves room for the plot.
  const QFont title_font = [&] {
    QFont f = Scaled(style.font, 1.15);
    f.setBold(true);
    return f;
  }();
  const QString title = QString::fromStdString(chart.title);
  const double title_height =
      WrappedHeight(QFontMetricsF(title_font, painter.device()), inner_width, title);
  painter.setFont(title_font);
  painter.setPen(style.text);
  painter.drawText(QRectF(bounds.left() + pad, top, inner_width, title_height),
                   Qt::AlignLeft | Qt::TextWordWrap, title);
  top += title_height;
  painter.setFont(style.font);
  const QString subtitle = QString::fromStdString(chart.subtitle);
  if (!subtitle.isEmpty()) {
    const double height = WrappedHeight(metrics, inner_width, subtitle);
    if (height <= bounds.height() / 4) {
      painter.setPen(style.subtitle);
      painter.drawText(QRectF(bounds.left() + pad, top, inner_width, height),
                       Qt::AlignLeft | Qt::TextWordWrap, subtitle);
      top += height;
    }
  }
  top += pad;

  ChartFrame frame;
  frame.x = XRange(chart);
  frame.y = YRange(chart);
  frame.y_log = chart.y_log;
  const std::vector<double> x_ticks = Ticks(frame.x);
  const std::vector<double> y_ticks = chart.y_log ? LogTicks(frame.y) : Ticks(frame.y);
  double tick_text_width = 0;
  for (double t : y_ticks)
    tick_text_width = std::max(tick_text_width, metrics.horizontalAdvance(TickText(t)));
  const double tick = em / 3;

  // The legend: beside the plot where the chart is wide, else under it.
  const std::vector<LegendEntry> entries = LegendOf(chart, style, line);
  const bool beside = bounds.width() >= 34 * em;
  const double legend_width = std::clamp(0.3 * bounds.width(), 9 * em, 16 * em);
  const int columns = beside ? 1 : std::max(1, static_cast<int>(inner_width / (13 * em)));
  size_t rows_below = 0;
  size_t shown_below = entries.size();
  if (!beside && !entries.empty()) {
    const auto most_rows = static_cast<size_t>(std::max(1.0, 0.3 * bounds.height() / (1.2 * em)));
    rows_below = (entries.size() + columns - 1) / columns;
    if (rows_below > most_rows) {
      rows_below = most_rows;
      shown_below = rows_below * columns - 1;  // the last place says how many more
    }
  }
  const double legend_height = static_cast<double>(rows_below) * 1.2 * em;

  const double left = bounds.left() + pad + em + pad / 2 + tick_text_width + tick;
  const double right = beside ? bounds.right() - 2 * pad - legend_width : bounds.right() - pad;
  const double bottom =
      bounds.bottom() - pad - legend_height - (rows_below > 0 ? pad : 0) - 2 * em - tick - pad / 2;
  frame.area =
      QRectF(QPointF(left, top), QPointF(std::max(right, left + em), std::max(bottom, top + em)));
  const QRectF& area = frame.area;

  // Grid, ticks and their labels.
  for (double t : x_ticks) {
    const double x = frame.At(t, frame.y.low).x();
    if (x < area.left() - 0.5 || x > area.right() + 0.5) continue;
    painter.setPen(QPen(style.grid, 1));
    painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    painter.setPen(style.text);
    painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + tick));
    painter.drawText(QRectF(x - 4 * em, area.bottom() + tick, 8 * em, em),
                     Qt::AlignHCenter | Qt::AlignTop, TickText(t));
  }
  for (double t : y_ticks) {
    const double y = frame.At(frame.x.low, t).y();
    if (y < area.top() - 0.5 || y > area.bottom() + 0.5) continue;
    painter.setPen(QPen(style.grid, 1));
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    painter.setPen(style.text);
    painter.drawLine(QPointF(area.left() - tick, y), QPointF(area.left(), y));
    painter.drawText(QRectF(area.left() - tick - tick_text_width - em, y - em / 2,
                            tick_text_width + em - tick / 2, em),
                     Qt::AlignRight | Qt::AlignVCenter, TickText(t));
  }
  painter.setPen(QPen(style.text, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area);

  // Axis labels.
  painter.drawText(
      QRectF(area.left(), area.bottom() + tick + em, area.width(), em),
      Qt::AlignHCenter | Qt::AlignTop,
      metrics.elidedText(QString::fromStdString(chart.x_label), Qt::ElideRight, area.width()));
  painter.save();
  painter.translate(bounds.left() + pad, area.center().y());
  painter.rotate(-90);
  const double label_room = std::max(area.height() + 2 * em, em);
  painter.drawText(
      QRectF(-label_room / 2, 0, label_room, em), Qt::AlignHCenter | Qt::AlignTop,
      metrics.elidedText(QString::fromStdString(chart.y_label), Qt::ElideRight, label_room));
  painter.restore();

  // Bands, the reference line, the lines and their points, the marks; clipped to the plot.
  painter.save();
  painter.setClipRect(area);
  for (const ChartSeries& s : chart.series) {
    const QPolygonF band = BandOf(s, [&](double x, double y) { return frame.At(x, y); });
    if (band.isEmpty()) continue;
    QColor fill = SeriesColourOn(s.colour, style);
    fill.setAlpha(55);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPolygon(band);
  }
  if (chart.reference_y) {
    painter.setPen(QPen(style.reference, line * 0.6, Qt::DashLine));
    const double y = frame.At(frame.x.low, *chart.reference_y).y();
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
  }
  for (const ChartSeries& s : chart.series) {
    QPen pen(SeriesColourOn(s.colour, style), line, SeriesDash(s.dash));
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPolygonF polyline;
    for (const ChartPoint& p : s.points) polyline << frame.At(p.x, p.y);
    painter.drawPolyline(polyline);
    if (s.points.size() <= 30) {
      painter.setPen(QPen(SeriesColourOn(s.colour, style), line * 0.6));
      painter.setBrush(style.background);
      for (const QPointF& p : polyline) painter.drawEllipse(p, em / 5, em / 5);
    }
  }
  for (const ChartSeries& s : chart.series) {
    for (const ChartPoint& mark : s.marks) {
      const QPointF at = frame.At(mark.x, mark.y);
      painter.setPen(QPen(SeriesColourOn(s.colour, style), line / 2, Qt::DotLine));
      painter.drawLine(at, QPointF(at.x(), area.bottom()));
      painter.setPen(QPen(style.background, line * 0.6));
      painter.setBrush(SeriesColourOn(s.colour, style));
      painter.drawEllipse(at, em / 3, em / 3);
    }
  }
  painter.restore();

  // The legend.
  painter.setFont(style.font);
  if (beside) {
    const double legend_left = area.right() + pad;
    double y = area.top();
    for (size_t i = 0; i < entries.size(); ++i) {
      if (y + em > area.bottom()) {
        painter.setPen(style.text);
        painter.drawText(QPointF(legend_left, y + metrics.ascent()), AndMore(entries.size() - i));
        break;
      }
      y += DrawEntry(painter, entries[i], metrics, style.text, legend_left, y, legend_width, true) +
           em / 3;
    }
  } else if (rows_below > 0) {
    const double legend_top = bounds.bottom() - pad - legend_height;
    const double column_width = inner_width / columns;
    for (size_t i = 0; i < rows_below * columns && i < entries.size(); ++i) {
      const double x = bounds.left() + pad + static_cast<double>(i % columns) * column_width;
      const double y = legend_top + static_cast<double>(i / columns) * 1.2 * em;
      if (i >= shown_below) {
        painter.setPen(style.text);
        painter.drawText(QPointF(x, y + metrics.ascent()), AndMore(entries.size() - i));
        break;
      }
      DrawEntry(painter, entries[i], metrics, style.text, x, y, column_width - em / 2, false);
    }
  }
  painter.restore();
  return frame;
}

std::optional<ChartHit> HitNear(const Chart& chart, const ChartFrame& frame, QPointF position,
                                double radius) {
  std::optional<ChartHit> nearest;
  double best = radius;
  const auto consider = [&](size_t series, const ChartPoint& point, bool mark) {
    const QPointF at = frame.At(point.x, point.y);
    const double distance = std::hypot(at.x() - position.x(), at.y() - position.y());
    // A mark lies on its line's point: it wins the tie.
    if (distance < best || (mark && distance <= best)) {
      best = distance;
      nearest = ChartHit{series, point, mark};
    }
  };
  for (size_t s = 0; s < chart.series.size(); ++s) {
    for (const ChartPoint& p : chart.series[s].points) consider(s, p, false);
    for (const ChartPoint& p : chart.series[s].marks) consider(s, p, true);
  }
  return nearest;
}

std::string PaintedChartSvg(const Chart& chart, QSize size, const ChartStyle& style) {
  EnsureGuiApplication();
  QBuffer buffer;
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(size);
  generator.setViewBox(QRect(QPoint(0, 0), size));
  generator.setResolution(96);
  generator.setTitle(QString::fromStdString(chart.title).toHtmlEscaped());
  generator.setDescription(QString::fromStdString(chart.subtitle).toHtmlEscaped());
  {
    QPainter painter(&generator);
    PaintChart(chart, painter, QRectF(QPointF(0, 0), QSizeF(size)), style);
  }
  return buffer.data().toStdString();
}

std::string PaintedChartPng(const Chart& chart, QSize size, double pixel_ratio,
                            const ChartStyle& style) {
  EnsureGuiApplication();
  QImage image(size * pixel_ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(pixel_ratio);
  {
    QPainter painter(&image);
    PaintChart(chart, painter, QRectF(QPointF(0, 0), QSizeF(size)), style);
  }
  try {
    return PngBytes(image);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(chart.title + ": " + error.what());
  }
}

}  // namespace zelmora::plots
