// The floor of a trial's leg, to set a trial loop's cost per leg beside in the same run: per
// leg one SinCos of a changing single heading and the two single stores of the leg's end, which
// every leg needs whatever else it does.
#pragma once

#include <benchmark/benchmark.h>

#include "support/real.h"

namespace zelmora {

inline void SinCosFloor(benchmark::State& state) {
  constexpr int kLegs = 960;
  const float step_len = 60;
  float heading = 0.5f;
  for (auto _ : state) {
    float x = 1000, y = 1000;
    for (int i = 0; i < kLegs; ++i) {
      heading = ToSingle(heading + 0.001L);
      const SineCosine direction = SinCos(heading);
      x = ToSingle(direction.sine * step_len + x);
      y = ToSingle(direction.cosine * step_len + y);
    }
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
  }
  const double legs = static_cast<double>(state.iterations()) * kLegs;
  state.counters["ns_per_leg"] =
      benchmark::Counter(legs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace zelmora
