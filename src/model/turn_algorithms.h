// The turn algorithms by name: the one table that every front end, the study files and the
// results files read them from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/sim_params.h"

namespace zelmora {

struct TurnAlgorithmInfo {
  TurnAlgorithm algorithm;
  std::string_view name;  // in options, study files and results files
  std::string_view help;  // what it does, for a help text
};

inline constexpr std::array<TurnAlgorithmInfo, 3> kTurnAlgorithms = {{
    {TurnRandom, "random", "random"},
    {TurnAheadBias, "ahead", "random with ahead bias"},
    {TurnDirectionalBias, "directional", "random with directional bias"},
}};

// The name of algorithm; algorithm must be one of kTurnAlgorithms.
[[nodiscard]] std::string_view AlgorithmName(int32_t algorithm);

// The algorithm of a name, or nothing for a name that is none.
[[nodiscard]] std::optional<TurnAlgorithm> AlgorithmByName(std::string_view name);

// The names in table order for a message: "random, ahead or directional".
[[nodiscard]] std::string AlgorithmNameList();

}  // namespace zelmora
