#include "model/turn_algorithms.h"

#include <stdexcept>

namespace zelmora {

std::string_view AlgorithmName(int32_t algorithm) {
  for (const TurnAlgorithmInfo& info : kTurnAlgorithms)
    if (info.algorithm == algorithm) return info.name;
  throw std::out_of_range("not a turn algorithm: " + std::to_string(algorithm));
}

std::optional<TurnAlgorithm> AlgorithmByName(std::string_view name) {
  for (const TurnAlgorithmInfo& info : kTurnAlgorithms)
    if (info.name == name) return info.algorithm;
  return std::nullopt;
}

std::string AlgorithmNameList() {
  std::string list;
  for (size_t i = 0; i < kTurnAlgorithms.size(); ++i) {
    if (i > 0) list += i + 1 == kTurnAlgorithms.size() ? " or " : ", ";
    list += kTurnAlgorithms[i].name;
  }
  return list;
}

}  // namespace zelmora
