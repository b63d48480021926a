#include "planner/plan_rows_model.h"

#include <utility>

namespace zelmora::planner {
namespace {

using plan::PlanRow;
using plan::PlanSettings;

const QVariant kNone = QStringLiteral("—");

// A value of the plan's size by its test, or of the trial of given soaks.
QVariant OfTrial(const std::optional<plan::SizedTrial>& trial,
                 QVariant (*value)(const plan::SizedTrial&)) {
  return trial ? value(*trial) : kNone;
}

QVariant Count(int64_t n) {
  return QVariant::fromValue(n);
}

// The control soaks with the catch per soak at its interval's high end (fewer) to its low end.
QVariant SoaksRange(const PlanRow& r) {
  if (!r.soaks_at_high95 && !r.soaks_at_low95) return kNone;
  return (r.soaks_at_high95 ? QString::number(*r.soaks_at_high95) : QStringLiteral("?")) +
         QStringLiteral(" – ") +
         (r.soaks_at_low95 ? QString::number(*r.soaks_at_low95) : QObject::tr("beyond reach"));
}

struct PlanColumn {
  TableColumn<PlanRow> column;
  bool (*shown)(const PlanSettings&);  // null: always
};

const PlanColumn kColumns[] = {
    {{"combination",
      [](const PlanRow& r) { return r.result ? Count(r.result->combination) : kNone; }},
     nullptr},
    {{"density (per km²)",
      [](const PlanRow& r) { return r.result ? NumberCell(r.density) : kNone; }},
     nullptr},
    {{"α", [](const PlanRow& r) { return NumberCell(r.alpha); }},
     [](const PlanSettings& s) { return s.alpha.size() > 1; }},
    {{"target power", [](const PlanRow& r) { return NumberCell(r.power); }},
     [](const PlanSettings& s) { return s.power.size() > 1; }},
    {{"k",
      [](const PlanRow& r) {
        return r.dispersion ? NumberCell(*r.dispersion) : QVariant(QStringLiteral("Poisson"));
      }},
     [](const PlanSettings& s) { return !s.dispersion.empty(); }},
    {{"reduction (%)", [](const PlanRow& r) { return NumberCell(r.reduction * 100); }}, nullptr},
    {{"control soaks",
      [](const PlanRow& r) {
        return OfTrial(r.soaks, [](const plan::SizedTrial& t) { return Count(t.control_soaks); });
      }},
     nullptr},
    {{"treatment soaks",
      [](const PlanRow& r) {
        return OfTrial(r.soaks, [](const plan::SizedTrial& t) { return Count(t.treatment_soaks); });
      }},
     nullptr},
    {{"vessels",
      [](const PlanRow& r) {
        return OfTrial(r.soaks, [](const plan::SizedTrial& t) { return Count(t.vessels); });
      }},
     [](const PlanSettings& s) { return plan::SimulatesCatches(s); }},
    {{"attained power",
      [](const PlanRow& r) {
        return OfTrial(r.soaks, [](const plan::SizedTrial& t) { return NumberCell(t.power); });
      }},
     nullptr},
    {{"actual size",
      [](const PlanRow& r) {
        return OfTrial(r.soaks, [](const plan::SizedTrial& t) { return NumberCell(t.size); });
      }},
     nullptr},
    {{"control soaks over the interval", SoaksRange}, nullptr},
    {{"expected control catches",
      [](const PlanRow& r) { return r.soaks ? NumberCell(r.ExpectedControlCatches()) : kNone; }},
     nullptr},
    {{"expected treatment catches",
      [](const PlanRow& r) { return r.soaks ? NumberCell(r.ExpectedTreatmentCatches()) : kNone; }},
     nullptr},
    {{"catch per control soak", [](const PlanRow& r) { return NumberCell(r.per_soak.value); }},
     nullptr},
    {{"95 % interval",
      [](const PlanRow& r) { return IntervalCell(r.per_soak.low95, r.per_soak.high95); }},
     nullptr},
    {{"power with the given soaks",
      [](const PlanRow& r) {
        return OfTrial(r.at_given_soaks,
                       [](const plan::SizedTrial& t) { return NumberCell(t.power); });
      }},
     [](const PlanSettings& s) { return s.soaks.has_value(); }},
    {{"smallest detectable reduction (%)",
      [](const PlanRow& r) {
        return r.smallest_detectable_reduction ? NumberCell(*r.smallest_detectable_reduction * 100)
                                               : kNone;
      }},
     [](const PlanSettings& s) { return s.soaks.has_value(); }},
    {{"warnings", [](const PlanRow& r) { return QVariant(WarningNames(r)); }}, nullptr},
};
constexpr int kWarningsColumn = static_cast<int>(std::size(kColumns)) - 1;

std::vector<QString> Headings() {
  std::vector<QString> headings;
  for (const PlanColumn& c : kColumns) headings.push_back(QString::fromUtf8(c.column.heading));
  return headings;
}

}  // namespace

QString WarningNames(const PlanRow& row) {
  QStringList names;
  for (const plan::PlanWarning w : row.warnings) {
    const std::string_view name = plan::WarningName(w);
    names << QString::fromUtf8(name.data(), static_cast<int>(name.size())).replace('_', ' ');
  }
  return names.join(QStringLiteral("; "));
}

PlanRowsModel::PlanRowsModel(QObject* parent)
    : ColumnsModel(Headings(), {kWarningsColumn}, parent) {}

void PlanRowsModel::Reset(const std::optional<plan::TrialPlan>& trial_plan) {
  beginResetModel();
  rows_ = trial_plan ? trial_plan->rows : std::vector<PlanRow>{};
  settings_ = trial_plan ? std::optional(trial_plan->settings) : std::nullopt;
  endResetModel();
}

bool PlanRowsModel::ColumnShown(int column) const {
  const auto shown = kColumns[column].shown;
  return shown == nullptr || (settings_ && shown(*settings_));
}

QVariant PlanRowsModel::Cell(int row, int column) const {
  return kColumns[column].column.value(rows_[static_cast<size_t>(row)]);
}

}  // namespace zelmora::planner
