// Directions of headings computed before, kept for when a heading comes again.
#pragma once

#include <bit>
#include <cstdint>

#include "support/real.h"

namespace zelmora {

// SinCos of the headings asked for lately, each kept in one of 512 slots chosen by the
// heading's bits, a later heading in the same slot replacing it: 512 entries of 36 bytes,
// 18 KiB. Under TurnAheadBias the heading wanders in steps of whole hundredths of π, and a
// heading that comes again is a single of exactly the same bits about a third of the time at
// the default turn range, so its direction need not be computed again. Every slot always holds
// SinCos of its key, so whatever it returns is exactly what SinCos gives. One cache per trial
// world: it is not to be shared between threads.
class DirectionCache {
 public:
  DirectionCache() {
    const SineCosine of_zero = SinCos(0.0f);
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
      keys_[slot] = std::bit_cast<uint32_t>(0.0f);
      directions_[slot] = of_zero;
    }
  }
  DirectionCache(const DirectionCache&) = delete;
  DirectionCache& operator=(const DirectionCache&) = delete;

  // SinCos(heading).
  SineCosine Of(float heading) {
    const uint32_t key = std::bit_cast<uint32_t>(heading);
    const uint32_t slot = (key * 2654435761u) >> (32 - kSlotBits);  // Fibonacci hashing
    if (keys_[slot] == key) return directions_[slot];
    // Returned from the registers, not read back: a load of what was just stored in the 80-bit
    // format waits for the store to finish.
    const SineCosine computed = SinCos(heading);
    keys_[slot] = key;
    // Member by member: a copy of the whole would go through the stack and vector registers.
    directions_[slot].sine = computed.sine;
    directions_[slot].cosine = computed.cosine;
    return computed;
  }

 private:
  static constexpr int kSlotBits = 9;
  static constexpr uint32_t kSlots = 1u << kSlotBits;

  uint32_t keys_[kSlots];  // the heading's bits whose direction each slot holds
  SineCosine directions_[kSlots];
};

}  // namespace zelmora
