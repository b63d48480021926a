#include "planner/plan_rows_model.h"

#include <utility>

#include "plan/trial_size.h"

namespace zelmora::planner {
namespace {

using plan::PlanRow;

QVariant Soaks(const std::optional<plan::ArmSoaks>& soaks, bool control) {
  if (!soaks) return QStringLiteral("—");
  return QVariant::fromValue(control ? soaks->control : soaks->treatment);
}

// The control soaks over the catch's 95 % interval: at its high end (fewer) to its low end.
QVariant SoaksRange(const PlanRow& r) {
  if (!r.soaks_at_high95 || !r.soaks_at_low95) return QStringLiteral("—");
  return QString::number(r.soaks_at_high95->control) + QStringLiteral(" – ") +
         QString::number(r.soaks_at_low95->control);
}

const TableColumn<PlanRow> kColumns[] = {
    {"combination", [](const PlanRow& r) { return QVariant::fromValue(r.result.combination); }},
    {"density (per km²)", [](const PlanRow& r) { return NumberCell(r.density); }},
    {"reduction (%)", [](const PlanRow& r) { return NumberCell(r.reduction * 100); }},
    {"expected catch per soak",
     [](const PlanRow& r) { return NumberCell(r.expected.per_soak.value); }},
    {"95 % interval",
     [](const PlanRow& r) {
       return IntervalCell(r.expected.per_soak.low95, r.expected.per_soak.high95);
     }},
    {"control soaks", [](const PlanRow& r) { return Soaks(r.soaks, true); }},
    {"treatment soaks", [](const PlanRow& r) { return Soaks(r.soaks, false); }},
    {"control soaks over the interval", SoaksRange},
    {"power (Wald, normal approx.)",
     [](const PlanRow& r) {
       if (!r.soaks) return QVariant(QStringLiteral("—"));
       return NumberCell(plan::WaldPower(r.design, static_cast<double>(r.soaks->control)));
     }},
    {"power (simulated)",
     [](const PlanRow& r) {
       return r.simulated_power ? NumberCell(*r.simulated_power) : QVariant(QStringLiteral("—"));
     }},
};

}  // namespace

PlanRowsModel::PlanRowsModel(QObject* parent) : ColumnsModel(HeadingsOf(kColumns), {}, parent) {}

void PlanRowsModel::Reset(std::vector<PlanRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

QVariant PlanRowsModel::Cell(int row, int column) const {
  return kColumns[column].value(rows_[static_cast<size_t>(row)]);
}

}  // namespace zelmora::planner
