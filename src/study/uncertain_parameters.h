// Parameters a study knows only up to a distribution: the study file's [uncertain] table, and
// the values a study runs them at, a Latin hypercube of draws from the study's seed.
//
// Each uncertain parameter's distribution is cut to the parameter's valid range (its quantile
// taken on the range's probability mass), so no drawn value is one the study would refuse. The
// N draws stratify each parameter's (0, 1) probability scale into N equal strata with one draw
// in each, at a random place within it (McKay, Beckman and Conover 1979: an unbiased mean over
// the distribution), the strata paired across parameters by independent random permutations.
// Everything comes from the study's seed through Philox, so the draws are the same on every
// machine, thread count, shard, resume and merge.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zelmora {

struct StudyDefinition;

enum class Distribution { kUniform, kNormal, kLogNormal, kTriangular };

struct UncertainParameter {
  std::string key;  // the study file's key: "response_level50"
  Distribution distribution = Distribution::kUniform;
  // The distribution's numbers as given, by name: uniform low, high; normal mean, sd;
  // lognormal median, sdlog (of the natural logarithm) or low95, high95 (its central 95 %);
  // triangular low, mode, high.
  std::map<std::string, double> numbers;
  bool operator==(const UncertainParameter&) const = default;
};

// The most draws a study may take (the grid's combinations times the draws stay within
// kMostCombinations too).
inline constexpr int64_t kMostDraws = 100'000;

struct UncertainTable {
  int64_t draws = 0;  // N, 1 … kMostDraws; 0 with no parameter: no table
  // In the order of the study's parameters (kStudyParameters, then kDeterrentParameters).
  std::vector<UncertainParameter> parameters;
  [[nodiscard]] bool Empty() const { return parameters.empty(); }
  bool operator==(const UncertainTable&) const = default;
};

// The study keys a distribution may be given to: the real-valued parameters (speed and the
// pingers' and response's parameters other than the layout keys). Whole-numbered ones (turn
// interval, counts of intervals, net length, the soak's whole minutes) and the layouts are not:
// a list of values covers them.
[[nodiscard]] bool MayBeUncertain(std::string_view key);

// The names of a distribution: "uniform", "normal", "lognormal", "triangular".
[[nodiscard]] std::string_view DistributionName(Distribution distribution);

// The parameter key's distribution named name with numbers, checked: a key that MayBeUncertain,
// a known distribution with its numbers and no others (a sd above 0, low below high, a mode
// within low … high, the log-normal's numbers above 0, all finite), and a distribution that puts
// at least 1e-6 of its mass within the parameter's valid range. Raises InputError with a
// message that names the key but not the file.
[[nodiscard]] UncertainParameter UncertainParameterOf(std::string_view key, std::string_view name,
                                                      std::map<std::string, double> numbers);

// Checks a table as a study's: draws 1 … kMostDraws, at least one parameter, each as
// UncertainParameterOf checks it, each key once, in the study's order. A table without draws
// and without parameters is none, and passes. Raises InputError naming the key at fault.
void CheckUncertainTable(const UncertainTable& table);

// The table of draws and parameters, put in the study's order and checked (CheckUncertainTable).
[[nodiscard]] UncertainTable UncertainTableOf(int64_t draws,
                                              std::vector<UncertainParameter> parameters);

// The value of parameter at u in (0, 1) on the probability scale of its distribution cut to
// the parameter's valid range: the distribution's quantile at F(a) + u (F(b) − F(a)) for the
// range a … b (taken from the upper tail's side where that is more precise), within the range.
[[nodiscard]] double TruncatedQuantile(const UncertainParameter& parameter, double u);

// N points of a Latin hypercube in (0, 1)^d for a study's seed, by draw: point i's coordinate
// j lies in stratum [k/N, (k+1)/N) for k the place of i in dimension j's random permutation.
// dimensions names each coordinate (a parameter's place among the study's keys), so that a
// parameter's permutation and positions do not depend on which others are uncertain.
[[nodiscard]] std::vector<std::vector<double>> LatinHypercube(
    uint64_t seed, int64_t draws, const std::vector<uint32_t>& dimensions);

// The values of table's parameters for each of its draws, by draw and then in the table's
// order, as texts the study runs and results.csv writes exactly as they are: speed rounded to
// the single it is stored in (results.csv's shortest text of it), the others the shortest text
// of the double. table must pass CheckUncertainTable.
[[nodiscard]] std::vector<std::vector<std::string>> UncertainDraws(const UncertainTable& table,
                                                                   uint64_t seed);

// The results.csv columns of definition's uncertain parameters, in the table's order (empty
// when it has none): the rows that differ only in these columns are one grid point's draws.
[[nodiscard]] std::vector<std::string_view> UncertainColumns(const StudyDefinition& definition);

}  // namespace zelmora
