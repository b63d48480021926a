#include "plots/chart_render.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QXmlStreamReader>

#include <clocale>
#include <string>
#include <vector>

namespace zelmora::plots {
namespace {

Chart Sample() {
  Chart chart;
  chart.file_stem = "sample";
  chart.title = "Catch <against> soak & time";
  chart.subtitle = "one line per algorithm";
  chart.x_label = "soak time (h)";
  chart.y_label = "animals caught (%)";
  chart.series = {{"ahead", {{6, 1, 0.5, 1.5}, {12, 2, 1.5, 2.5}, {24, 3, 2, 4}}, 0, 0, {}},
                  {"random", {{6, 0.5, {}, {}}, {24, 1, {}, {}}}, 1, 1, {}}};
  chart.reference_y = 3.5;
  chart.reference_label = "target";
  return chart;
}

struct SvgContent {
  std::string title;
  std::vector<std::string> texts;
  std::string view_box;
};

// Reads the SVG as XML; fails the test when it is not well formed.
SvgContent ParseSvg(const std::string& svg) {
  SvgContent content;
  QXmlStreamReader xml(QByteArray::fromStdString(svg));
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"svg") {
      content.view_box = xml.attributes().value("viewBox").toString().toStdString();
    } else if (xml.name() == u"title") {
      content.title = xml.readElementText().toStdString();
    } else if (xml.name() == u"text") {
      content.texts.push_back(xml.readElementText().toStdString());
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return content;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  for (const std::string& t : texts) {
    if (t == text) return true;
  }
  return false;
}

TEST(ChartRender, LeavesTheProcessLocaleAsItWas) {
  // First in this file, so that it starts Qt when run alone or with the rest. The test runs
  // with LC_ALL=de_DE.UTF-8 in its environment (tests/CMakeLists.txt); Qt sets the process
  // locale from that when it starts.
  std::setlocale(LC_ALL, "C");
  ChartPng(Sample());
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

TEST(ChartSvg, IsWellFormedXmlWithTitleAxisLabelsAndLegend) {
  const SvgContent svg = ParseSvg(ChartSvg(Sample()));
  EXPECT_EQ(svg.view_box, "0 0 960 640");
  EXPECT_EQ(svg.title, "Catch <against> soak & time");  // escaped in the file, read back whole
  for (const char* text : {"Catch <against> soak & time", "one line per algorithm", "soak time (h)",
                           "animals caught (%)", "ahead", "random", "target"}) {
    EXPECT_TRUE(Contains(svg.texts, text)) << text;
  }
  // Tick labels: 1, 2, 5 × 10^k steps, zero included.
  for (const char* tick : {"0", "1", "2", "3", "4", "10", "20"}) {
    EXPECT_TRUE(Contains(svg.texts, tick)) << tick;
  }
}

TEST(ChartPng, HasTheChartsSizeAndDrawsTheSeriesColours) {
  const std::string png = ChartPng(Sample());
  QImage image;
  ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(png), "PNG"));
  EXPECT_EQ(image.width(), kChartWidth);
  EXPECT_EQ(image.height(), kChartHeight);
  // The first series' line colour (0, 114, 178) and the second's (213, 94, 0) both appear.
  bool first = false, second = false;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      first = first || (c.red() == 0 && c.green() == 114 && c.blue() == 178);
      second = second || (c.red() == 213 && c.green() == 94 && c.blue() == 0);
    }
  }
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

// Charts drawn together on several threads are the charts drawn one by one, text included.
TEST(ChartPngs, AreEachChartsPngWhateverThreadDrewIt) {
  std::vector<Chart> charts;
  for (int c = 0; c < 5; ++c) {
    charts.push_back(Sample());
    charts.back().title += " " + std::to_string(c);
    charts.back().series[0].points[1].y += c;
  }
  const std::vector<std::string> together = ChartPngs(charts);
  ASSERT_EQ(together.size(), charts.size());
  for (size_t c = 0; c < charts.size(); ++c) EXPECT_EQ(together[c], ChartPng(charts[c])) << c;
  EXPECT_NE(together[0], together[1]);
  EXPECT_TRUE(ChartPngs({}).empty());
}

// A log axis ticks at 1, 2 and 5 × 10^k within the values, and never at 0; a marked point
// is drawn in its series' colour.
TEST(ChartRender, DrawsALogAxisAndMarks) {
  Chart chart = Sample();
  chart.reference_y.reset();
  chart.y_log = true;
  chart.series = {{"sizes", {{30, 3000, {}, {}}, {60, 400, {}, {}}, {90, 80, {}, {}}}, 2, 0, {}}};
  chart.series[0].marks = {{60, 400, {}, {}}};
  const SvgContent svg = ParseSvg(ChartSvg(chart));
  for (const char* tick : {"100", "200", "500", "1000", "2000"}) {
    EXPECT_TRUE(Contains(svg.texts, tick)) << tick;
  }
  EXPECT_FALSE(Contains(svg.texts, "0"));
  QImage image;
  ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(ChartPng(chart)), "PNG"));
  EXPECT_EQ(image.width(), kChartWidth);
}

TEST(ChartRender, DrawsAChartWithNoSeries) {
  Chart empty;
  empty.title = "nothing";
  EXPECT_EQ(ParseSvg(ChartSvg(empty)).title, "nothing");
  QImage image;
  EXPECT_TRUE(image.loadFromData(QByteArray::fromStdString(ChartPng(empty)), "PNG"));
}

}  // namespace
}  // namespace zelmora::plots
