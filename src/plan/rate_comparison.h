// A two-arm trial that compares catch rates: control soaks against soaks of the treated gear.
#pragma once

#include <cmath>
#include <cstdint>

namespace zelmora::plan {

struct RateComparison {
  double control_mean = 0;  // expected catch per control soak, > 0
  double reduction = 0;  // r in [0, 1): the treatment's catch rate per hour is (1 − r) × control's
  double treatment_exposure = 1;  // a treatment soak's length over a control soak's, > 0
  double allocation = 1;          // treatment soaks per control soak, > 0
  double alpha = 0.05;            // two-sided level: two one-sided tests at α/2
  double power = 0.8;             // the power a trial size must reach, in (0, 1)

  // Expected catch per treatment soak: (1 − r) × control_mean × treatment_exposure, catch taken
  // in proportion to soak time.
  double TreatmentMean() const { return control_mean * (1 - reduction) * treatment_exposure; }

  // Treatment soaks for control_soaks control soaks: ⌈allocation × control_soaks⌉.
  int64_t TreatmentSoaks(int64_t control_soaks) const {
    return static_cast<int64_t>(std::ceil(allocation * static_cast<double>(control_soaks)));
  }
};

}  // namespace zelmora::plan
