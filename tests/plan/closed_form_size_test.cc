#include "plan/closed_form_size.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelmora::plan {
namespace {

// Zhu & Lakkis (2014): control 0.5 and treatment 0.3 events per unit time over 2 units
// (means 1 and 0.6), dispersion θ = 2, 100 control and 50 treatment units, α 0.05: method 3
// gives power 0.6207448.
TEST(ClosedFormPower, MatchesZhuAndLakkis) {
  RateComparison c;
  c.control_mean = 0.5 * 2;
  c.reduction = 1 - 0.3 / 0.5;
  c.allocation = 0.5;
  EXPECT_NEAR(ClosedFormPower(ClosedForm::kMethod3, c, 2.0, 100), 0.6207448, 5e-8);
}

// Control rate 0.8, rate ratio 0.85, duration 0.75, variance μ + 0.4 μ², power 0.8: 1311 units
// per arm by method 3 and 1316 by method 2. Method 1 (the control's variance under the null,
// smaller here) asks for fewer.
TEST(ClosedFormControlSoaks, MatchesZhuAndLakkis) {
  RateComparison c;
  c.control_mean = 0.8 * 0.75;
  c.reduction = 0.15;
  EXPECT_EQ(std::ceil(ClosedFormControlSoaks(ClosedForm::kMethod3, c, 1 / 0.4)), 1311);
  EXPECT_EQ(std::ceil(ClosedFormControlSoaks(ClosedForm::kMethod2, c, 1 / 0.4)), 1316);
  EXPECT_EQ(std::ceil(ClosedFormControlSoaks(ClosedForm::kMethod1, c, 1 / 0.4)), 1255);
}

// Method 2 is the Wald formula the plan used to size with: its sizes at λc = 0.059 for 50, 75
// and 92 % reductions are 831, 347 and 282 soaks per arm (exact_power_check.py sums the Wald
// test's power at them). Each method's power at its own size is the target, with unequal arms
// and soak lengths too.
TEST(ClosedFormControlSoaks, MethodTwoIsTheWaldFormulaAndEachSizeGivesItsPower) {
  for (const auto& [reduction, soaks] : {std::pair{0.5, 831}, {0.75, 347}, {0.92, 282}}) {
    RateComparison c;
    c.control_mean = 0.059;
    c.reduction = reduction;
    EXPECT_EQ(std::ceil(ClosedFormControlSoaks(ClosedForm::kMethod2, c, std::nullopt)), soaks);
  }
  for (const double allocation : {1.0, 3.0, 0.5}) {
    for (const double exposure : {1.0, 2.0}) {
      RateComparison c;
      c.control_mean = 0.059;
      c.reduction = 0.75;
      c.allocation = allocation;
      c.treatment_exposure = exposure;
      for (const ClosedForm method :
           {ClosedForm::kMethod1, ClosedForm::kMethod2, ClosedForm::kMethod3}) {
        const double n = ClosedFormControlSoaks(method, c, std::nullopt);
        EXPECT_NEAR(ClosedFormPower(method, c, std::nullopt, n), 0.8, 1e-12);
      }
    }
  }
}

}  // namespace
}  // namespace zelmora::plan
