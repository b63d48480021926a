// A study's rows as a table in the window: one line per combination, in grid order, growing as
// combinations finish.
#pragma once

#include <vector>

#include "plan/results_table.h"
#include "planner/columns_model.h"

namespace zelmora::planner {

class ResultRowsModel : public ColumnsModel {
  Q_OBJECT

 public:
  explicit ResultRowsModel(QObject* parent = nullptr);

  // Replaces every row by table's (in its order, which is grid order).
  void Reset(plan::ResultsTable table);
  // Adds rows, each at its place by combination; a row of a combination already shown
  // replaces it.
  void Add(const std::vector<plan::ResultRow>& rows);

  [[nodiscard]] const plan::ResultsTable& Table() const { return table_; }

 private:
  [[nodiscard]] int Rows() const override { return static_cast<int>(table_.rows.size()); }
  [[nodiscard]] QVariant Cell(int row, int column) const override;

  plan::ResultsTable table_;
};

}  // namespace zelmora::planner
