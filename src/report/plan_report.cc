#include "report/plan_report.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDateTime>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "plan/number_format.h"
#include "plan/plan_options.h"
#include "plots/chart_painter.h"
#include "plots/chart_render.h"
#include "plots/plan_charts.h"
#include "report/plan_columns.h"

namespace zelmora::report {
namespace {

using plan::PlanRow;
using plan::PlanSettings;
using plan::ReadableText;

// Most rows whose answers are written out in sentences; the table holds them all.
constexpr size_t kMostSentences = 24;
constexpr int kResolution = 300;  // of the PDF's coordinates, dots per inch

QString Html(const std::string& text) {
  return QString::fromStdString(text).toHtmlEscaped();
}

QFont ReportFont(double points) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  return font;
}

// The rows the report speaks of: those of the charted combinations, every row without a study.
std::vector<const PlanRow*> ReportedRows(const plan::TrialPlan& trial_plan) {
  std::vector<const PlanRow*> rows;
  for (const PlanRow& row : trial_plan.rows) {
    const bool charted =
        !row.result ||
        std::find(trial_plan.plotted_combinations.begin(), trial_plan.plotted_combinations.end(),
                  row.result->combination) != trial_plan.plotted_combinations.end();
    if (charted) rows.push_back(&row);
  }
  return rows;
}

std::string Listed(const std::vector<double>& values, double scale, const std::string& unit) {
  std::string text;
  for (double v : values) text += (text.empty() ? "" : ", ") + ReadableText(v * scale);
  return text + unit;
}

std::vector<std::pair<std::string, std::string>> Inputs(
    const std::optional<plan::ResultsTable>& table, const plan::TrialPlan& trial_plan,
    const PlanSource& source) {
  const PlanSettings& s = trial_plan.settings;
  std::vector<std::pair<std::string, std::string>> inputs;
  if (table) {
    inputs.emplace_back("Study results",
                        source.results + " (" + std::to_string(table->rows.size()) + " rows" +
                            (source.study_complete ? "" : ", a study that had not finished") + ")");
    inputs.emplace_back("Densities", Listed(s.density, 1, " animals per km²"));
  }
  inputs.emplace_back("Reductions to detect",
                      s.reduction_from_study
                          ? std::string("each combination's, from its pingers in the study")
                          : Listed(s.reduction, 100, " %"));
  if (!trial_plan.uncertain_columns.empty()) {
    inputs.emplace_back("Uncertain parameters",
                        "each point's assurance averages over " + plan::DrawsText(trial_plan));
  }
  inputs.emplace_back("Significance level (two-sided)", Listed(s.alpha, 100, " %"));
  inputs.emplace_back("Power", Listed(s.power, 100, " %"));
  if (s.soaks) inputs.emplace_back("Trial assessed", std::to_string(*s.soaks) + " control soaks");
  inputs.emplace_back("Catches per soak", s.dispersion.empty() ? std::string("Poisson")
                                                               : "negative binomial, k = " +
                                                                     Listed(s.dispersion, 1, ""));
  inputs.emplace_back("Test", TestWords(plan::PlannedTest(s)) + " test");
  inputs.emplace_back("Treatment soaks per control soak", ReadableText(s.allocation));
  inputs.emplace_back(
      "Treatment soak",
      s.treatment_combination
          ? "as combination " + std::to_string(*s.treatment_combination) + " of the study"
      : s.treatment_soak_factor == 1
          ? "as long as a control soak"
          : ReadableText(s.treatment_soak_factor) + " times as long as a control soak");
  if (plan::VesselCv(s) > 0 || s.soaks_per_vessel > 1 || s.design == plan::VesselDesign::kBetween) {
    inputs.emplace_back(
        "Vessels",
        std::string(s.design == plan::VesselDesign::kWithin ? "every vessel fishes both arms"
                                                            : "whole vessels per arm") +
            ", " + std::to_string(s.soaks_per_vessel) +
            " soaks of an arm per vessel, vessel effect CV " + ReadableText(plan::VesselCv(s)));
  }
  if (plan::SimulatesCatches(s)) {
    inputs.emplace_back("Simulation", std::to_string(s.simulations) +
                                          " simulated trials per size, seed " +
                                          std::to_string(s.seed));
  }
  return inputs;
}

QString ListHtml(const std::vector<std::string>& items) {
  QString html = QStringLiteral("<ul>");
  for (const std::string& item : items) html += "<li>" + Html(item) + "</li>";
  return html + "</ul>";
}

QString TableHtml(const plan::TrialPlan& trial_plan, const std::vector<const PlanRow*>& rows) {
  std::vector<const PlanColumn*> columns;
  for (const PlanColumn& column : PlanColumns()) {
    if (column.in_report && (!column.filled || column.filled(trial_plan.settings)))
      columns.push_back(&column);
  }
  QString html = QStringLiteral(
      "<table class=\"rows\" width=\"100%\" cellspacing=\"0\" cellpadding=\"3\"><tr>");
  for (const PlanColumn* column : columns) html += "<th>" + Html(column->heading) + "</th>";
  html += "</tr>";
  for (const PlanRow* row : rows) {
    html += "<tr>";
    for (const PlanColumn* column : columns)
      html += "<td align=\"right\">" + Html(column->text(*row)) + "</td>";
    html += "</tr>";
  }
  html += "</table><p class=\"key\">";
  for (const PlanColumn* column : columns)
    html += "<b>" + Html(column->heading) + "</b>: " + Html(column->meaning) + " ";
  return html + "</p>";
}

QString ReportHtml(const std::optional<plan::ResultsTable>& table,
                   const plan::TrialPlan& trial_plan, const PlanSource& source,
                   PlanQuestion question) {
  const std::vector<const PlanRow*> rows = ReportedRows(trial_plan);
  QString html = QStringLiteral(
      "<html><head><style>"
      "h1 { font-size: 17pt; margin-bottom: 2pt; } "
      "h2 { font-size: 12.5pt; margin-top: 14pt; margin-bottom: 4pt; } "
      "p.made { color: #555555; } "
      "p.answer { margin-top: 4pt; margin-bottom: 4pt; } "
      "p.key { font-size: 7.5pt; color: #444444; } "
      "table.rows { font-size: 7.5pt; border-collapse: collapse; } "
      "table.rows th { background-color: #e8e8e8; font-weight: bold; } "
      "table.rows td, table.rows th { border: 1px solid #bbbbbb; } "
      "td.name { font-weight: bold; padding-right: 8pt; } "
      "</style></head><body>");
  html += "<h1>Trial plan</h1><p class=\"made\">Made " +
          QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
          " with Zelmora" + (table ? " from " + Html(source.results) : QString()) + ".</p>";
  html += "<h2>The question</h2><p>" + Html(QuestionSentence(trial_plan.settings, question)) +
          "</p><p>" + Html(CatchSourceSentence(trial_plan)) + "</p>";
  html += QStringLiteral("<h2>The answer</h2>");
  for (size_t i = 0; i < rows.size() && i < kMostSentences; ++i) {
    const std::string name = RowName(table, trial_plan, *rows[i]);
    html += "<p class=\"answer\"><b>" + Html(name).replace(0, 1, Html(name).left(1).toUpper()) +
            ":</b> " + Html(AnswerSentence(trial_plan, *rows[i], question)) + "</p>";
  }
  if (rows.size() > kMostSentences) {
    html += "<p>The other " + QString::number(rows.size() - kMostSentences) +
            " rows are in the table below.</p>";
  }
  html += QStringLiteral("<h2>Inputs</h2><table cellpadding=\"2\">");
  for (const auto& [name, value] : Inputs(table, trial_plan, source))
    html += "<tr><td class=\"name\">" + Html(name) + "</td><td>" + Html(value) + "</td></tr>";
  html += QStringLiteral("</table>");
  html += "<h2>What the plan assumes</h2>" + ListHtml(AssumptionSentences(trial_plan));
  html += "<h2>Method</h2>" + ListHtml(MethodSentences(trial_plan));
  html += "<h2>The rows</h2>" + TableHtml(trial_plan, rows);
  std::vector<std::string> warnings;
  for (const PlanRow* row : rows) {
    for (const plan::PlanWarning w : row->warnings)
      warnings.push_back(RowName(table, trial_plan, *row) + ", " + PercentText(row->reduction) +
                         " %: " + plan::WarningText(w) + ".");
  }
  if (!warnings.empty()) html += "<h2>Warnings</h2>" + ListHtml(warnings);
  return html + "</body></html>";
}

std::vector<plots::Chart> ReportCharts(const std::optional<plan::ResultsTable>& table,
                                       const plan::TrialPlan& trial_plan) {
  std::vector<plots::Chart> charts;
  if (table) charts.push_back(plots::ExpectedCatchChart(*table, trial_plan));
  for (std::vector<plots::Chart> more :
       {plots::SoaksCharts(table, trial_plan), plots::PowerCharts(table, trial_plan)}) {
    charts.insert(charts.end(), more.begin(), more.end());
  }
  return charts;
}

void DrawFooter(QPainter& painter, const QRectF& page, int number, int pages) {
  painter.save();
  painter.setFont(ReportFont(7.5));
  painter.setPen(QColor(100, 100, 100));
  painter.drawText(page, Qt::AlignBottom | Qt::AlignRight,
                   QStringLiteral("Trial plan, page %1 of %2").arg(number).arg(pages));
  painter.restore();
}

}  // namespace

std::string PlanReportPdf(const std::optional<plan::ResultsTable>& table,
                          const plan::TrialPlan& trial_plan, const PlanSource& source,
                          PlanQuestion question, const std::function<bool()>& stop_requested) {
  plots::EnsureGuiApplication();
  const std::vector<plots::Chart> charts = ReportCharts(table, trial_plan);
  if (stop_requested && stop_requested()) throw plan::PlanStopped();

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(kResolution);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(16, 16, 16, 14), QPageLayout::Millimeter));
  writer.setTitle(QStringLiteral("Trial plan"));
  writer.setCreator(QStringLiteral("Zelmora"));
  const QRectF page(QPointF(0, 0), QSizeF(writer.pageLayout().paintRectPixels(kResolution).size()));
  const double footer = ReportFont(7.5).pointSizeF() / 72 * kResolution * 2;

  QTextDocument document;
  document.setDefaultFont(ReportFont(9.5));
  document.documentLayout()->setPaintDevice(&writer);
  document.setPageSize(QSizeF(page.width(), page.height() - footer));
  document.setHtml(ReportHtml(table, trial_plan, source, question));
  const int text_pages = document.pageCount();
  const int chart_pages = static_cast<int>((charts.size() + 1) / 2);
  const int pages = text_pages + chart_pages;

  QPainter painter;
  if (!painter.begin(&writer)) throw std::runtime_error("cannot start the PDF of the report");
  const double text_height = page.height() - footer;
  for (int i = 0; i < text_pages; ++i) {
    if (i > 0) writer.newPage();
    painter.save();
    painter.translate(0, -i * text_height);
    document.drawContents(&painter, QRectF(0, i * text_height, page.width(), text_height));
    painter.restore();
    DrawFooter(painter, page, i + 1, pages);
  }
  const plots::ChartStyle style = plots::PaperStyle(ReportFont(9));
  const double gap = footer;
  const double chart_height = (page.height() - footer - gap) / 2;
  for (size_t c = 0; c < charts.size(); ++c) {
    if (stop_requested && stop_requested()) {
      painter.end();
      throw plan::PlanStopped();
    }
    if (c % 2 == 0) {
      writer.newPage();
      DrawFooter(painter, page, text_pages + static_cast<int>(c / 2) + 1, pages);
    }
    const double top = c % 2 == 0 ? 0 : chart_height + gap;
    plots::PaintChart(charts[c], painter, QRectF(0, top, page.width(), chart_height), style);
  }
  painter.end();
  return bytes.toStdString();
}

void WritePlanReport(FileSystem& files, const std::filesystem::path& path,
                     const std::optional<plan::ResultsTable>& table,
                     const plan::TrialPlan& trial_plan, const PlanSource& source,
                     PlanQuestion question, const std::function<bool()>& stop_requested) {
  files.WriteAtomically(path, PlanReportPdf(table, trial_plan, source, question, stop_requested));
}

}  // namespace zelmora::report
