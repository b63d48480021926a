// The random stream of one trial of a study: derived from the study's seed, the combination
// and the trial's index alone, so any trial can be replayed on its own, on any thread.
#pragma once

#include <Random123/philox.h>

#include <cstdint>

namespace zelmora {

// A xoshiro128++ generator (128-bit state, period 2^128 - 1) whose state is the Philox4x32-10
// block of counter (trial index, combination key) under the study seed as key. Philox is a
// bijection of the counter for a given key, so distinct trials start from distinct states;
// with random 128-bit starts, the chance that the streams of 10^10 trials of 10^4 draws each
// overlap anywhere is below 10^-14. Each draw costs a few integer operations, about what the
// model's own 32-bit recurrence costs, where a Philox block per draw would cost several times
// that.
class TrialStream {
 public:
  TrialStream(uint64_t study_seed, uint64_t combination_key, uint64_t trial_index) {
    const r123::Philox4x32::ctr_type counter = {
        {static_cast<uint32_t>(trial_index), static_cast<uint32_t>(trial_index >> 32),
         static_cast<uint32_t>(combination_key), static_cast<uint32_t>(combination_key >> 32)}};
    const r123::Philox4x32::key_type key = {
        {static_cast<uint32_t>(study_seed), static_cast<uint32_t>(study_seed >> 32)}};
    const r123::Philox4x32::ctr_type block = r123::Philox4x32()(counter, key);
    for (int i = 0; i < 4; ++i) state_[i] = block[i];
    // The one state xoshiro cannot leave; Philox gives it with a chance of 2^-128.
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;
  }

  // The next 32-bit output.
  uint32_t Next() {
    const uint32_t result = Rotate(state_[0] + state_[3], 7) + state_[0];
    const uint32_t t = state_[1] << 9;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotate(state_[3], 11);
    return result;
  }

  // The next output scaled to 0 … n - 1 as the model scales its draws: the output read as an
  // unsigned fraction of 2^32, times n, rounded down; n = 0 gives 0, and a negative n counts as
  // the unsigned n + 2^32. Every call advances the stream.
  int32_t RandomBelow(int32_t n) {
    return static_cast<int32_t>((uint64_t{Next()} * static_cast<uint32_t>(n)) >> 32);
  }

 private:
  static uint32_t Rotate(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

  uint32_t state_[4];
};

}  // namespace zelmora
