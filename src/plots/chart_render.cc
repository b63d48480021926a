#include "plots/chart_render.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <QSvgGenerator>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "plots/chart_scales.h"
#include "plots/png_image.h"

namespace zelmora::plots {
namespace {

QtMessageHandler handler_before_start = nullptr;

// Passes Qt's messages on, except its notice that XDG_RUNTIME_DIR is not set: that is the
// normal state of a batch job with no login session, and drawing needs no runtime folder.
void WithoutRuntimeDirNotice(QtMsgType type, const QMessageLogContext& context,
                             const QString& message) {
  if (message.contains(QStringLiteral("XDG_RUNTIME_DIR"))) return;
  if (handler_before_start != nullptr) {
    handler_before_start(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

QFont FontOfSize(int pixels, bool bold = false) {
  QFont font("DejaVu Sans");
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

}  // namespace

void EnsureGuiApplication() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) return;
  if (QCoreApplication::instance() != nullptr) {
    throw std::runtime_error("plots need a QGuiApplication, and this program made another kind");
  }
  static int argc = 3;
  static char name[] = "zelmora-plots";
  static char platform_option[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {name, platform_option, platform, nullptr};
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  handler_before_start = qInstallMessageHandler(WithoutRuntimeDirNotice);
  new QGuiApplication(argc, argv);
  qInstallMessageHandler(handler_before_start);
  std::setlocale(LC_ALL, locale.c_str());
}

void DrawChart(const Chart& chart, QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(QRectF(0, 0, kChartWidth, kChartHeight), Qt::white);

  const int legend_width = 250;
  const double top = chart.subtitle.empty() ? 62 : 84;
  const QRectF area(88, top, kChartWidth - 88 - 24 - legend_width, kChartHeight - top - 70);
  const Range xr = XRange(chart);
  const Range yr = YRange(chart);
  const auto px = [&](double x) {
    return area.left() + (x - xr.low) / (xr.high - xr.low) * area.width();
  };
  const auto py = [&](double y) {
    const double share = chart.y_log ? std::log(y / yr.low) / std::log(yr.high / yr.low)
                                     : (y - yr.low) / (yr.high - yr.low);
    return area.bottom() - share * area.height();
  };

  // Title and subtitle.
  painter.setPen(Qt::black);
  painter.setFont(FontOfSize(19, true));
  painter.drawText(QRectF(16, 10, kChartWidth - 32, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(chart.title));
  if (!chart.subtitle.empty()) {
    painter.setFont(FontOfSize(13));
    painter.setPen(QColor(60, 60, 60));
    painter.drawText(QRectF(16, 40, kChartWidth - 32, 36), Qt::AlignLeft | Qt::TextWordWrap,
                     QString::fromStdString(chart.subtitle));
  }

  // Grid, ticks and their labels.
  painter.setFont(FontOfSize(13));
  for (double t : Ticks(xr)) {
    const double x = px(t);
    if (x < area.left() - 0.5 || x > area.right() + 0.5) continue;
    painter.setPen(QPen(QColor(225, 225, 225), 1));
    painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    painter.setPen(Qt::black);
    painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 5));
    painter.drawText(QRectF(x - 60, area.bottom() + 7, 120, 20), Qt::AlignHCenter | Qt::AlignTop,
                     TickText(t));
  }
  for (double t : chart.y_log ? LogTicks(yr) : Ticks(yr)) {
    const double y = py(t);
    if (y < area.top() - 0.5 || y > area.bottom() + 0.5) continue;
    painter.setPen(QPen(QColor(225, 225, 225), 1));
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    painter.setPen(Qt::black);
    painter.drawLine(QPointF(area.left() - 5, y), QPointF(area.left(), y));
    painter.drawText(QRectF(0, y - 10, area.left() - 8, 20), Qt::AlignRight | Qt::AlignVCenter,
                     TickText(t));
  }
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area);

  // Axis labels.
  painter.setFont(FontOfSize(15));
  painter.drawText(QRectF(area.left(), area.bottom() + 30, area.width(), 24), Qt::AlignHCenter,
                   QString::fromStdString(chart.x_label));
  painter.save();
  painter.translate(18, area.center().y());
  painter.rotate(-90);
  painter.drawText(QRectF(-area.height() / 2 - 40, -10, area.height() + 80, 24),
                   Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(chart.y_label));
  painter.restore();

  // Bands, then lines, clipped to the plot area.
  painter.save();
  painter.setClipRect(area);
  for (const ChartSeries& s : chart.series) {
    const QPolygonF band = BandOf(s, [&](double x, double y) { return QPointF(px(x), py(y)); });
    if (band.isEmpty()) continue;
    QColor fill = SeriesColour(s.colour);
    fill.setAlpha(45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPolygon(band);
  }
  if (chart.reference_y) {
    painter.setPen(QPen(QColor(110, 110, 110), 1.5, Qt::DashLine));
    painter.drawLine(QPointF(area.left(), py(*chart.reference_y)),
                     QPointF(area.right(), py(*chart.reference_y)));
  }
  for (const ChartSeries& s : chart.series) {
    QPen pen(SeriesColour(s.colour), 2.4, SeriesDash(s.dash));
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPolygonF line;
    for (const ChartPoint& p : s.points) line << QPointF(px(p.x), py(p.y));
    painter.drawPolyline(line);
    if (s.points.size() <= 30) {
      painter.setPen(QPen(SeriesColour(s.colour), 1.5));
      painter.setBrush(Qt::white);
      for (const QPointF& p : line) painter.drawEllipse(p, 3.5, 3.5);
    }
  }
  // The marks over every line.
  for (const ChartSeries& s : chart.series) {
    for (const ChartPoint& mark : s.marks) {
      const QPointF at(px(mark.x), py(mark.y));
      painter.setPen(QPen(SeriesColour(s.colour), 1.2, Qt::DotLine));
      painter.drawLine(at, QPointF(at.x(), area.bottom()));
      painter.setPen(QPen(Qt::white, 1.5));
      painter.setBrush(SeriesColour(s.colour));
      painter.drawEllipse(at, 5.5, 5.5);
    }
  }
  painter.restore();

  // Legend, to the right of the plot.
  painter.setFont(FontOfSize(13));
  const QFontMetrics legend_metrics(painter.font());
  const double legend_left = area.right() + 16;
  const double text_width = kChartWidth - legend_left - 44;
  double y = area.top();
  const auto entry = [&](const QString& text, const QPen& pen) {
    const QRectF bounds = legend_metrics.boundingRect(QRectF(0, 0, text_width, 1000).toRect(),
                                                      Qt::TextWordWrap, text);
    painter.setPen(pen);
    painter.drawLine(QPointF(legend_left, y + 9), QPointF(legend_left + 30, y + 9));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(legend_left + 38, y, text_width, bounds.height()),
                     Qt::AlignLeft | Qt::TextWordWrap, text);
    y += bounds.height() + 8;
  };
  for (size_t i = 0; i < chart.series.size(); ++i) {
    if (y > area.bottom() - 20) {
      painter.setPen(Qt::black);
      painter.drawText(QPointF(legend_left, y + 12),
                       QString("and %1 more").arg(chart.series.size() - i));
      break;
    }
    const ChartSeries& s = chart.series[i];
    entry(QString::fromStdString(s.name), QPen(SeriesColour(s.colour), 2.4, SeriesDash(s.dash)));
  }
  if (chart.reference_y && !chart.reference_label.empty() && y <= area.bottom() - 20) {
    entry(QString::fromStdString(chart.reference_label),
          QPen(QColor(110, 110, 110), 1.5, Qt::DashLine));
  }
}

std::string ChartSvg(const Chart& chart) {
  EnsureGuiApplication();
  QBuffer buffer;
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(kChartWidth, kChartHeight));
  generator.setViewBox(QRect(0, 0, kChartWidth, kChartHeight));
  generator.setResolution(96);
  // The generator writes these two as they are, unlike the drawn texts: escaped here, so that a
  // "<" or "&" in them leaves the document well formed.
  generator.setTitle(QString::fromStdString(chart.title).toHtmlEscaped());
  generator.setDescription(QString::fromStdString(chart.subtitle).toHtmlEscaped());
  {
    QPainter painter(&generator);
    DrawChart(chart, painter);
  }
  return buffer.data().toStdString();
}

std::string ChartPng(const Chart& chart) {
  EnsureGuiApplication();
  QImage image(kChartWidth, kChartHeight, QImage::Format_RGB32);
  {
    QPainter painter(&image);
    DrawChart(chart, painter);
  }
  try {
    return PngBytes(image);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(chart.file_stem + ".png: " + error.what());
  }
}

std::vector<std::string> ChartPngs(const std::vector<Chart>& charts) {
  EnsureGuiApplication();  // on this thread, before any other draws
  std::vector<std::string> pngs(charts.size());
  std::vector<std::exception_ptr> failures(charts.size());
  std::atomic<size_t> next = 0;
  const auto draw = [&] {
    for (size_t c = next.fetch_add(1); c < charts.size(); c = next.fetch_add(1)) {
      try {
        pngs[c] = ChartPng(charts[c]);
      } catch (...) {
        failures[c] = std::current_exception();
      }
    }
  };
  const size_t cores = std::max(1U, std::thread::hardware_concurrency());
  std::vector<std::jthread> helpers;
  try {
    while (helpers.size() + 1 < std::min(cores, charts.size())) helpers.emplace_back(draw);
  } catch (const std::system_error&) {
    // no more threads: those started and this one draw every chart
  }
  draw();
  helpers.clear();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  return pngs;
}

}  // namespace zelmora::plots
