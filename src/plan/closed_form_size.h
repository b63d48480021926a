// Closed-form trial sizes and powers for comparing two arms' catch rates (Zhu & Lakkis 2014,
// sample size for comparing two negative binomial rates): quick looks beside the exact and
// simulated powers, never alone. At few expected catches they miss the target both ways.
//
// For per-soak means μ0 (control) and μ1 (treatment), soak-length ratio F, allocation R
// treatment soaks per control soak and negative-binomial dispersion κ = 1/k (0 for Poisson),
// the log rate ratio ln(μ1 / (F μ0)) has variance V / n0 with n0 control soaks, where
//   V1 = 1/μ0 + 1/(R μ1) + κ (1 + 1/R)             under the alternative, and under the null
//   method 1: V0 = 1/μ0 + 1/(R F μ0) + κ (1 + 1/R)  (the control's rate in both arms)
//   method 2: V0 = V1                              (today's Wald formula)
//   method 3: V0 = 1/μ̃ + 1/(R F μ̃) + κ (1 + 1/R)   (μ̃ = (μ0 + R μ1) / (1 + R F), the rate
//                                                   restricted to the null by maximum likelihood)
//   n0 = (z₁₋α/₂ √V0 + z₁₋β √V1)² / ln(μ1 / (F μ0))².
#pragma once

#include <optional>

#include "plan/rate_comparison.h"

namespace zelmora::plan {

enum class ClosedForm { kMethod1, kMethod2, kMethod3 };

// n0 above, a real number (round up for soaks). dispersion is k of the catches per soak
// (variance μ + μ²/k), none for Poisson. Expects a comparison in range and reduction > 0.
double ClosedFormControlSoaks(ClosedForm method, const RateComparison& comparison,
                              std::optional<double> dispersion);

// The power the closed form gives with control_soaks control soaks and allocation × that
// treatment soaks: Φ((√n0 |ln(μ1 / (F μ0))| − z₁₋α/₂ √V0) / √V1), the rejections towards a
// lower treatment rate (comparison.power is not used).
double ClosedFormPower(ClosedForm method, const RateComparison& comparison,
                       std::optional<double> dispersion, double control_soaks);

}  // namespace zelmora::plan
