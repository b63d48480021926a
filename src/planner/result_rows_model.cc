#include "planner/result_rows_model.h"

#include <algorithm>
#include <utility>

namespace zelmora::planner {
namespace {

using plan::ResultRow;

const TableColumn<ResultRow> kColumns[] = {
    {"combination", [](const ResultRow& r) { return QVariant::fromValue(r.combination); }},
    {"algorithm", [](const ResultRow& r) { return QVariant(QString::fromStdString(r.algorithm)); }},
    {"speed (m/s)", [](const ResultRow& r) { return NumberCell(r.speed_m_per_s); }},
    {"turn interval (s)", [](const ResultRow& r) { return NumberCell(r.turn_interval_s); }},
    {"bias direction (°)", [](const ResultRow& r) { return NumberCell(r.bias_direction_deg); }},
    {"turn (%)", [](const ResultRow& r) { return NumberCell(r.turn_percent); }},
    {"at risk", [](const ResultRow& r) { return QVariant::fromValue(r.risk_intervals); }},
    {"safe", [](const ResultRow& r) { return QVariant::fromValue(r.safe_intervals); }},
    {"net length (m)", [](const ResultRow& r) { return NumberCell(r.net_length_m); }},
    {"soak (h)", [](const ResultRow& r) { return NumberCell(r.soak_hours); }},
    {"trials", [](const ResultRow& r) { return QVariant::fromValue(r.trials); }},
    {"caught", [](const ResultRow& r) { return QVariant::fromValue(r.caught); }},
    {"caught (%)", [](const ResultRow& r) { return NumberCell(r.caught_percent); }},
    {"95 % interval (%)",
     [](const ResultRow& r) {
       return IntervalCell(r.caught_percent_low95, r.caught_percent_high95);
     }},
    {"catch area per soak (km²)", [](const ResultRow& r) { return NumberCell(r.catch_area_km2); }},
    {"95 % interval (km²)",
     [](const ResultRow& r) {
       return IntervalCell(r.catch_area_low95_km2, r.catch_area_high95_km2);
     }},
};

bool ByCombination(const ResultRow& a, const ResultRow& b) {
  return a.combination < b.combination;
}

}  // namespace

ResultRowsModel::ResultRowsModel(QObject* parent)
    : ColumnsModel(HeadingsOf(kColumns), {1}, parent) {}

void ResultRowsModel::Reset(plan::ResultsTable table) {
  beginResetModel();
  table_ = std::move(table);
  endResetModel();
}

void ResultRowsModel::Add(const std::vector<ResultRow>& rows) {
  std::vector<ResultRow>& shown = table_.rows;
  for (const ResultRow& row : rows) {
    const auto place = std::lower_bound(shown.begin(), shown.end(), row, ByCombination);
    const int at = static_cast<int>(place - shown.begin());
    if (place != shown.end() && place->combination == row.combination) {
      *place = row;
      emit dataChanged(index(at, 0), index(at, columnCount() - 1));
      continue;
    }
    beginInsertRows({}, at, at);
    shown.insert(place, row);
    endInsertRows();
  }
}

QVariant ResultRowsModel::Cell(int row, int column) const {
  return kColumns[column].value(table_.rows[static_cast<size_t>(row)]);
}

}  // namespace zelmora::planner
