// A trial plan as a table in the window: per row the soaks per arm by the plan's test with the
// exact (or simulated) power and actual size they attain, the soaks over the interval of the
// catch per soak, the expected catches of each arm, the catch per soak and the warnings (the
// answer first, so that it shows in a narrow window). Columns that a plan does
// not fill (α, power and k given once, vessels of unclustered catches, a trial of given soaks
// not asked for) are hidden.
#pragma once

#include <optional>

#include "plan/trial_plan.h"
#include "planner/columns_model.h"

namespace zelmora::planner {

class PlanRowsModel : public ColumnsModel {
  Q_OBJECT

 public:
  explicit PlanRowsModel(QObject* parent = nullptr);

  // Shows the plan's rows; none without a plan.
  void Reset(const std::optional<plan::TrialPlan>& trial_plan);
  // Whether column is one this plan fills.
  [[nodiscard]] bool ColumnShown(int column) const;
  [[nodiscard]] const std::vector<plan::PlanRow>& PlanRows() const { return rows_; }

 private:
  [[nodiscard]] int Rows() const override { return static_cast<int>(rows_.size()); }
  [[nodiscard]] QVariant Cell(int row, int column) const override;

  std::vector<plan::PlanRow> rows_;
  std::optional<plan::PlanSettings> settings_;
};

// The row's warnings by their names, "few treatment catches; closed form short"; empty when
// there are none.
[[nodiscard]] QString WarningNames(const plan::PlanRow& row);

}  // namespace zelmora::planner
