// A trial plan as a table in the window: per combination, density and reduction, the expected
// catch per soak and the soaks each arm needs, with the power they attain.
#pragma once

#include "plan/trial_plan.h"
#include "planner/columns_model.h"

namespace zelmora::planner {

class PlanRowsModel : public ColumnsModel {
  Q_OBJECT

 public:
  explicit PlanRowsModel(QObject* parent = nullptr);

  void Reset(std::vector<plan::PlanRow> rows);
  [[nodiscard]] const std::vector<plan::PlanRow>& PlanRows() const { return rows_; }

 private:
  [[nodiscard]] int Rows() const override { return static_cast<int>(rows_.size()); }
  [[nodiscard]] QVariant Cell(int row, int column) const override;

  std::vector<plan::PlanRow> rows_;
};

}  // namespace zelmora::planner
