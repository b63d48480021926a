#include "study/uncertain_parameters.h"

#include <Random123/philox.h>

#include <algorithm>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <boost/math/distributions/uniform.hpp>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "study/results_schema.h"
#include "study/study_definition.h"
#include "support/input_error.h"
#include "support/number_text.h"

namespace zelmora {

namespace {

namespace bm = boost::math;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The least share of a distribution's mass that a parameter's valid range must hold: below it
// the cut distribution is a sliver of the one given, which is a mistake rather than a belief.
constexpr double kLeastMassInRange = 1e-6;

// The counter word that sets the hypercube's Philox blocks apart from a trial's ("LHS").
constexpr uint32_t kLatinHypercubeTag = 0x4C485300u;

struct ValueRange {
  double least = 0;
  bool least_excluded = false;
  double most = 0;
};

// The place of key among the study's keys (kStudyParameters, then kDeterrentParameters).
std::optional<uint32_t> PlaceOf(std::string_view key) {
  for (size_t at = 0; at < kStudyParameters.size(); ++at)
    if (kStudyParameters[at].key == key) return static_cast<uint32_t>(at);
  for (size_t at = 0; at < kDeterrentParameters.size(); ++at)
    if (kDeterrentParameters[at].key == key)
      return static_cast<uint32_t>(kStudyParameters.size() + at);
  return std::nullopt;
}

bool IsSpeed(std::string_view key) {
  return key == kStudyParameters[static_cast<size_t>(StudyParameter::kSpeed)].key;
}

// The values key takes: speed from the settings field's least (its rule makes less of it) to
// the largest single; a deterrent parameter's range. key must MayBeUncertain.
ValueRange RangeOf(std::string_view key) {
  if (IsSpeed(key)) return {0.01, false, std::numeric_limits<float>::max()};
  const DeterrentParameterInfo& info = *DeterrentParameterOf(key);
  return {info.least, info.least_excluded, info.most};
}

std::string RangeText(const ValueRange& range) {
  return (range.least_excluded ? "above " + ShortestText(range.least) + ", at most "
                               : ShortestText(range.least) + " to ") +
         ShortestText(range.most);
}

// The numbers each distribution takes, by its forms.
std::vector<std::vector<std::string>> FormsOf(Distribution distribution) {
  switch (distribution) {
    case Distribution::kUniform:
      return {{"high", "low"}};
    case Distribution::kNormal:
      return {{"mean", "sd"}};
    case Distribution::kLogNormal:
      return {{"median", "sdlog"}, {"high95", "low95"}};
    case Distribution::kTriangular:
      return {{"high", "low", "mode"}};
  }
  return {};
}

std::string FormsText(Distribution distribution) {
  std::string text;
  for (const std::vector<std::string>& form : FormsOf(distribution)) {
    std::string names;
    for (const std::string& name : form) names += (names.empty() ? "" : ", ") + name;
    text += (text.empty() ? "" : "; or ") + names;
  }
  return text;
}

// Calls use with the distribution of parameter, as Boost.Math holds it. parameter's numbers
// must be of one of its forms and hold together.
template <typename Use>
auto WithDistribution(const UncertainParameter& parameter, Use&& use) {
  const auto number = [&parameter](const char* name) { return parameter.numbers.at(name); };
  switch (parameter.distribution) {
    case Distribution::kUniform:
      return use(bm::uniform_distribution<double>(number("low"), number("high")));
    case Distribution::kNormal:
      return use(bm::normal_distribution<double>(number("mean"), number("sd")));
    case Distribution::kTriangular:
      return use(
          bm::triangular_distribution<double>(number("low"), number("mode"), number("high")));
    case Distribution::kLogNormal:
      break;
  }
  if (parameter.numbers.contains("median"))
    return use(bm::lognormal_distribution<double>(std::log(number("median")), number("sdlog")));
  // The central 95 % of the logarithm: its mean ± z(0.975) standard deviations.
  const double z = bm::quantile(bm::normal_distribution<double>(), 0.975);
  const double low = std::log(number("low95"));
  const double high = std::log(number("high95"));
  return use(bm::lognormal_distribution<double>((low + high) / 2, (high - low) / (2 * z)));
}

// A distribution cut to the part a … b of its support within a parameter's range, with the
// probabilities of the part's ends from both sides (the lower and the upper tail's), so that a
// quantile near either end is taken where it is precise.
struct CutDistribution {
  double low = 0, high = 0;              // a … b
  double below_low = 0, below_high = 0;  // F(a), F(b)
  double above_low = 0, above_high = 0;  // 1 − F(a), 1 − F(b), each computed as such

  double Mass() const { return below_low < 0.5 ? below_high - below_low : above_low - above_high; }
};

template <typename D>
CutDistribution CutToRange(const D& distribution, const ValueRange& range) {
  const auto [support_low, support_high] = bm::support(distribution);
  CutDistribution cut;
  cut.low = std::max(range.least, support_low);
  cut.high = std::min(range.most, support_high);
  if (!(cut.low < cut.high)) return cut;
  cut.below_low = bm::cdf(distribution, cut.low);
  cut.below_high = bm::cdf(distribution, cut.high);
  cut.above_low = bm::cdf(bm::complement(distribution, cut.low));
  cut.above_high = bm::cdf(bm::complement(distribution, cut.high));
  return cut;
}

// Raises InputError unless parameter's numbers are one of its distribution's forms and hold
// together.
void CheckNumbers(const UncertainParameter& parameter) {
  const std::string name(DistributionName(parameter.distribution));
  std::vector<std::string> given;
  for (const auto& [number, value] : parameter.numbers) {
    if (!std::isfinite(value))
      throw InputError(name + " " + number + ": a finite number, not " + ShortestText(value));
    given.push_back(number);
  }
  const std::vector<std::vector<std::string>> forms = FormsOf(parameter.distribution);
  if (std::find(forms.begin(), forms.end(), given) == forms.end())
    throw InputError("a " + name + " distribution takes " + FormsText(parameter.distribution));
  const auto number = [&parameter](const char* n) { return parameter.numbers.at(n); };
  const auto require = [&name](bool holds, const std::string& what) {
    if (!holds) throw InputError(name + ": " + what);
  };
  switch (parameter.distribution) {
    case Distribution::kUniform:
      require(number("low") < number("high"), "low below high");
      break;
    case Distribution::kNormal:
      require(number("sd") > 0, "sd above 0");
      break;
    case Distribution::kTriangular:
      require(number("low") < number("high"), "low below high");
      require(number("low") <= number("mode") && number("mode") <= number("high"),
              "mode within low … high");
      break;
    case Distribution::kLogNormal:
      if (parameter.numbers.contains("median")) {
        require(number("median") > 0, "median above 0");
        require(number("sdlog") > 0, "sdlog above 0");
      } else {
        require(number("low95") > 0, "low95 above 0");
        require(number("low95") < number("high95"), "low95 below high95");
      }
      break;
  }
}

}  // namespace

bool MayBeUncertain(std::string_view key) {
  if (IsSpeed(key)) return true;
  const DeterrentParameterInfo* info = DeterrentParameterOf(key);
  return info && info->parameter != DeterrentParameter::kPingerSpacing &&
         info->parameter != DeterrentParameter::kPingerPositions;
}

std::string_view DistributionName(Distribution distribution) {
  switch (distribution) {
    case Distribution::kUniform:
      return "uniform";
    case Distribution::kNormal:
      return "normal";
    case Distribution::kLogNormal:
      return "lognormal";
    case Distribution::kTriangular:
      return "triangular";
  }
  return "";
}

UncertainParameter UncertainParameterOf(std::string_view key, std::string_view name,
                                        std::map<std::string, double> numbers) {
  const std::string at(key);
  if (!PlaceOf(key)) throw InputError(at + ": not a parameter of a study");
  if (!MayBeUncertain(key)) {
    throw InputError(at +
                     ": only a real-valued parameter takes a distribution (speed, "
                     "pinger_failure, source_level, frequency, spreading, site_sd, "
                     "response_level50, response_width, responding_share, flee_speed_factor, "
                     "dive_factor); give it a list of values instead");
  }
  UncertainParameter parameter{at, Distribution::kUniform, std::move(numbers)};
  bool known = false;
  for (const Distribution d : {Distribution::kUniform, Distribution::kNormal,
                               Distribution::kLogNormal, Distribution::kTriangular}) {
    if (DistributionName(d) == name) {
      parameter.distribution = d;
      known = true;
    }
  }
  if (!known) {
    throw InputError(at + ": '" + std::string(name) +
                     "' is not a distribution: uniform, normal, lognormal or triangular");
  }
  try {
    CheckNumbers(parameter);
  } catch (const InputError& error) {
    throw InputError(at + ": " + error.what());
  }
  const ValueRange range = RangeOf(key);
  const double mass =
      WithDistribution(parameter, [&range](const auto& d) { return CutToRange(d, range).Mass(); });
  if (!(mass >= kLeastMassInRange)) {
    char share[32];
    std::snprintf(share, sizeof share, "%.3g", mass);
    throw InputError(at + ": the distribution puts " +
                     (mass > 0 ? "only " + std::string(share) + " of its mass" : "nothing") +
                     " within the parameter's range (" + RangeText(range) + ")");
  }
  return parameter;
}

void CheckUncertainTable(const UncertainTable& table) {
  if (table.draws == 0 && table.parameters.empty()) return;
  if (table.draws < 1 || table.draws > kMostDraws) {
    throw InputError("draws: 1 to " + std::to_string(kMostDraws) + ", not " +
                     std::to_string(table.draws));
  }
  if (table.parameters.empty()) throw InputError("draws without a parameter to draw");
  std::optional<uint32_t> last;
  for (const UncertainParameter& parameter : table.parameters) {
    std::map<std::string, double> numbers = parameter.numbers;
    const UncertainParameter checked = UncertainParameterOf(
        parameter.key, DistributionName(parameter.distribution), std::move(numbers));
    const uint32_t place = *PlaceOf(checked.key);
    if (last && place <= *last)
      throw InputError(parameter.key + ": given twice, or out of the study's order");
    last = place;
  }
}

UncertainTable UncertainTableOf(int64_t draws, std::vector<UncertainParameter> parameters) {
  const auto place = [](const UncertainParameter& p) { return PlaceOf(p.key).value_or(0); };
  std::stable_sort(parameters.begin(), parameters.end(),
                   [&place](const UncertainParameter& a, const UncertainParameter& b) {
                     return place(a) < place(b);
                   });
  UncertainTable table{draws, std::move(parameters)};
  CheckUncertainTable(table);
  return table;
}

double TruncatedQuantile(const UncertainParameter& parameter, double u) {
  const ValueRange range = RangeOf(parameter.key);
  double value = WithDistribution(parameter, [&range, u](const auto& d) {
    const CutDistribution cut = CutToRange(d, range);
    const double below = cut.below_low + u * (cut.below_high - cut.below_low);
    const double x = below <= 0.5
                         ? bm::quantile(d, below)
                         : bm::quantile(bm::complement(
                               d, cut.above_high + (1 - u) * (cut.above_low - cut.above_high)));
    return std::clamp(x, cut.low, cut.high);
  });
  if (range.least_excluded && value <= range.least) value = std::nextafter(range.least, kInfinity);
  return value;
}

std::vector<std::vector<double>> LatinHypercube(uint64_t seed, int64_t draws,
                                                const std::vector<uint32_t>& dimensions) {
  const auto n = static_cast<size_t>(draws);
  std::vector<std::vector<double>> points(n, std::vector<double>(dimensions.size()));
  const r123::Philox4x32::key_type key = {
      {static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)}};
  std::vector<std::pair<uint64_t, size_t>> order(n);  // a random key, the draw
  std::vector<uint64_t> positions(n);
  for (size_t j = 0; j < dimensions.size(); ++j) {
    for (size_t i = 0; i < n; ++i) {
      const r123::Philox4x32::ctr_type counter = {{static_cast<uint32_t>(i),
                                                   static_cast<uint32_t>(uint64_t{i} >> 32),
                                                   dimensions[j], kLatinHypercubeTag}};
      const r123::Philox4x32::ctr_type block = r123::Philox4x32()(counter, key);
      order[i] = {uint64_t{block[0]} << 32 | block[1], i};
      positions[i] = uint64_t{block[2]} << 32 | block[3];
    }
    // Sorting by independent random keys is a uniform permutation (ties, of chance 2^-64 a
    // pair, broken by the draw).
    std::sort(order.begin(), order.end());
    for (size_t stratum = 0; stratum < n; ++stratum) {
      const size_t i = order[stratum].second;
      const double within = (static_cast<double>(positions[i] >> 11) + 0.5) * 0x1p-53;
      const double low = static_cast<double>(stratum) / static_cast<double>(n);
      const double high = static_cast<double>(stratum + 1) / static_cast<double>(n);
      const double u = (static_cast<double>(stratum) + within) / static_cast<double>(n);
      points[i][j] = std::clamp(u, low, std::nextafter(high, 0.0));
    }
  }
  return points;
}

std::vector<std::vector<std::string>> UncertainDraws(const UncertainTable& table, uint64_t seed) {
  std::vector<uint32_t> dimensions;
  for (const UncertainParameter& parameter : table.parameters)
    dimensions.push_back(*PlaceOf(parameter.key));
  const std::vector<std::vector<double>> points = LatinHypercube(seed, table.draws, dimensions);
  std::vector<std::vector<std::string>> draws;
  draws.reserve(points.size());
  for (const std::vector<double>& point : points) {
    std::vector<std::string>& texts = draws.emplace_back();
    for (size_t j = 0; j < point.size(); ++j) {
      const UncertainParameter& parameter = table.parameters[j];
      const double value = TruncatedQuantile(parameter, point[j]);
      texts.push_back(IsSpeed(parameter.key) ? ShortestText(static_cast<float>(value))
                                             : ShortestText(value));
    }
  }
  return draws;
}

std::vector<std::string_view> UncertainColumns(const StudyDefinition& definition) {
  std::vector<std::string_view> columns;
  for (const UncertainParameter& parameter : definition.uncertain.parameters) {
    columns.push_back(IsSpeed(parameter.key)
                          ? NameOf(ResultsColumn::kSpeed)
                          : NameOf(ColumnOf(DeterrentParameterOf(parameter.key)->parameter)));
  }
  return columns;
}

}  // namespace zelmora
