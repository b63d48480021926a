// Net soaks per arm for a two-arm trial (control, treatment) that compares catch rates with the
// Wald test on the log rate ratio.
#pragma once

#include <cstdint>
#include <optional>

namespace zelmora::plan {

struct TrialDesign {
  double control_rate = 0;  // expected catch per control soak, > 0
  double reduction = 0;     // r in (0, 1): treatment rate = (1 − r) × control rate, per hour
  double alpha = 0.05;      // two-sided significance level, in (0, 1)
  double power = 0.8;       // 1 − β, in (0, 1)
  // k of negative-binomial counts per soak (variance μ + μ²/k); none for Poisson counts.
  std::optional<double> dispersion;
  double allocation = 1;             // treatment soaks per control soak, > 0
  double treatment_soak_factor = 1;  // a treatment soak's length over a control soak's, > 0
};

// Control soaks n (a real number) at which the Wald test reaches the design's power:
//   n = (z₁₋α/₂ + z₁₋β)² × V / ln(1 − r)²,
//   V = 1/μc + 1/(ρ μt) + (1 + 1/ρ)/k   (no 1/k term for Poisson),
// with μc = control_rate, μt = (1 − r) × control_rate × treatment_soak_factor the expected catch
// per soak of each arm, and ρ = allocation. With ρ = 1 and equal soaks V = 1/λc + 1/λt + 2/k.
double ControlSoaksExact(const TrialDesign& design);

struct ArmSoaks {
  int64_t control = 0;
  int64_t treatment = 0;
};

// The soaks per arm, rounded up: control ⌈n⌉, treatment ⌈ρ n⌉; none when they do not fit in
// 64 bits (a catch rate so near 0 that no trial could detect the reduction).
std::optional<ArmSoaks> SoaksPerArm(const TrialDesign& design);

// The power the Wald test has by the normal approximation with control_soaks control soaks and
// allocation × control_soaks treatment soaks (the design's power itself is not used).
double WaldPower(const TrialDesign& design, double control_soaks);

}  // namespace zelmora::plan
