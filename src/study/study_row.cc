#include "study/study_row.h"

#include <charconv>
#include <cmath>

#include "study/catch_interval.h"
#include "study/study_definition.h"
#include "support/real.h"

namespace zelmora {

namespace {

template <class T>
std::string Shortest(T value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end);
}

}  // namespace

double ArenaSquareKilometres(const CombinationResult& c) {
  const SimParams& p = c.params;
  return static_cast<double>((p.Length + p.Travel * 2.0L) * p.Travel * 2 * 0.000001L);
}

std::optional<double> StraightTrackShare(const CombinationResult& c) {
  const SimParams& p = c.params;
  if (p.TurnRange != 0 || p.Risk < 0 || p.Safe < 0) return std::nullopt;
  const Real at_risk = static_cast<Real>(p.Risk) / (static_cast<Real>(p.Risk) + p.Safe);
  const Real area = (p.Length + p.Travel * 2.0L) * p.Travel * 2;
  const Real swept = static_cast<Real>(p.Length) * p.Travel;
  switch (c.algorithm) {
    case TurnAheadBias:
      return static_cast<double>(at_risk * 2 * swept / (kPi * area));
    case TurnDirectionalBias:
      return static_cast<double>(at_risk * swept * std::fabs(std::cos(Real{c.step.BiasHeading})) /
                                 area);
    default:
      return std::nullopt;
  }
}

std::string StudyRowLine(const StudyRow& row) {
  const CombinationResult& c = row.result;
  const SimParams& p = c.params;
  const ShareInterval share = WilsonInterval(c.caught, c.trials);
  const double arena = ArenaSquareKilometres(c);
  const std::optional<double> straight = StraightTrackShare(c);
  std::string line;
  const auto add = [&line](const std::string& field) {
    if (!line.empty()) line += ',';
    line += field;
  };
  add(std::to_string(row.combination));
  add(std::string(AlgorithmName(c.algorithm)));
  add(Shortest(p.Speed));
  for (const int32_t value : {p.TurnInt, p.Compass, p.TurnRange, p.Risk, p.Safe, p.Length})
    add(std::to_string(value));
  add(Shortest(p.SoakMins / 60.0));
  add(std::to_string(c.step.SwimCount));
  add(Shortest(p.Travel));
  add(Shortest(arena));
  add(Shortest(p.Density));
  add(std::to_string(c.trials));
  add(std::to_string(c.caught));
  // 100 × caught / trials rather than share × 100: 37 of 1000 is 3.7, not 3.6999999999999997.
  add(Shortest(100.0 * static_cast<double>(c.caught) / static_cast<double>(c.trials)));
  for (const double value : {share.low, share.high}) add(Shortest(value * 100));
  for (const double value : {share.share, share.low, share.high}) add(Shortest(value * arena));
  add(straight ? Shortest(*straight * 100) : "");
  return line;
}

}  // namespace zelmora
