#include "plan/count_distributions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "study/trial_stream.h"

namespace zelmora::plan {
namespace {

// Words given in advance; each UnitUniform takes a word (its high 27 bits) and a word of 0.
class ScriptedStream {
 public:
  explicit ScriptedStream(std::vector<uint32_t> words) : words_(std::move(words)) {}
  uint32_t Next() {
    const uint32_t word = next_ % 2 == 0 ? words_.at(next_ / 2) : 0;
    ++next_;
    return word;
  }

 private:
  std::vector<uint32_t> words_;
  size_t next_ = 0;
};

// The uniforms' Poisson quantiles at mean 3 (its distribution function is 0.0498, 0.1991,
// 0.4232, 0.6472, … 0.99890 at 9, 0.99971 at 10), and PTRS at mean 50 accepting at once:
// k = ⌊(2a/us + b) U + 50.43⌋ for the uniforms 0.8 and 0.1 (with V 0.5 and 0.3).
TEST(PoissonDraw, GivesTheKnownCountsForKnownUniforms) {
  const struct {
    double mean;
    std::vector<uint32_t> words;
    int64_t count;
  } cases[] = {
      {3, {171798688}, 0},    // u 0.04
      {3, {257698016}, 1},    // 0.06
      {3, {1803886240}, 2},   // 0.42
      {3, {1846835936}, 3},   // 0.43
      {3, {4290672320}, 10},  // 0.999
      {50, {3435973824, 2147483648}, 57},
      {50, {429496704, 1288490176}, 39},
  };
  for (const auto& c : cases) {
    ScriptedStream stream(c.words);
    EXPECT_EQ(PoissonDraw(stream, c.mean), c.count) << c.mean << " " << c.words[0];
  }
}

double PoissonProbability(double mean, int64_t k) {
  const double x = static_cast<double>(k);
  return std::exp(-mean + x * std::log(mean) - std::lgamma(x + 1));
}

// Pearson's chi-square of draws against the probabilities, cells with fewer than 5 expected
// draws merged into their neighbours at the tails; with the degrees of freedom.
struct ChiSquare {
  double statistic = 0;
  int cells = 0;
};

template <typename Probability>
ChiSquare Pearson(const std::vector<int64_t>& counts, int64_t draws, Probability probability) {
  ChiSquare chi;
  double observed = 0;
  double expected = 0;
  double left = 1;
  for (size_t k = 0; k < counts.size(); ++k) {
    const double p = probability(static_cast<int64_t>(k));
    observed += static_cast<double>(counts[k]);
    expected += p * static_cast<double>(draws);
    left -= p;
    if (expected >= 5 && left * static_cast<double>(draws) >= 5) {
      chi.statistic += (observed - expected) * (observed - expected) / expected;
      ++chi.cells;
      observed = expected = 0;
    }
  }
  expected += left * static_cast<double>(draws);
  chi.statistic += (observed - expected) * (observed - expected) / expected;
  ++chi.cells;
  return chi;
}

// The 0.999 quantile of chi-square with df degrees of freedom (Wilson–Hilferty).
double ChiSquareQuantile999(int df) {
  const double d = df;
  const double t = 1 - 2 / (9 * d) + 3.090232 * std::sqrt(2 / (9 * d));
  return d * t * t * t;
}

// Inversion (0.3, 4), PTRS (10, 25, 1000) and the seam between them: 200 000 draws each from a
// fixed seed fit the exact probabilities.
TEST(PoissonDraw, FitsTheExactDistribution) {
  for (const double mean : {0.3, 4.0, 9.99, 10.0, 25.0, 1000.0}) {
    TrialStream stream(7, 11, static_cast<uint64_t>(mean * 100));
    const int64_t draws = 200000;
    std::vector<int64_t> counts(static_cast<size_t>(mean + 20 * std::sqrt(mean) + 20), 0);
    double sum = 0;
    for (int64_t i = 0; i < draws; ++i) {
      const int64_t k = PoissonDraw(stream, mean);
      sum += static_cast<double>(k);
      ++counts.at(static_cast<size_t>(k));
    }
    const ChiSquare chi =
        Pearson(counts, draws, [mean](int64_t k) { return PoissonProbability(mean, k); });
    EXPECT_LT(chi.statistic, ChiSquareQuantile999(chi.cells - 1)) << mean;
    EXPECT_NEAR(sum / draws, mean, 4 * std::sqrt(mean / draws)) << mean;
  }
}

// Mean and variance of gamma draws (shape, and shape for the variance), the negative binomial
// (μ + μ²/k) and the normal approximation above a mean of 1e9, each within 5 standard errors.
TEST(CountDistributions, HaveTheirMoments) {
  const auto moments = [](auto draw, int64_t n) {
    double sum = 0;
    double squares = 0;
    for (int64_t i = 0; i < n; ++i) {
      const double x = draw();
      sum += x;
      squares += x * x;
    }
    const double mean = sum / static_cast<double>(n);
    return std::pair{mean, squares / static_cast<double>(n) - mean * mean};
  };
  const int64_t n = 200000;
  for (const double shape : {0.05, 0.3, 1.0, 2.5, 1e6}) {
    TrialStream stream(3, 1, static_cast<uint64_t>(shape * 1000));
    const auto [mean, variance] = moments([&] { return GammaDraw(stream, shape); }, n);
    // The variance of the sample variance of a gamma: (6/shape + 2) shape² / n.
    EXPECT_NEAR(mean, shape, 5 * std::sqrt(shape / n)) << shape;
    EXPECT_NEAR(variance, shape, 5 * shape * std::sqrt((6 / shape + 2) / n)) << shape;
  }
  for (const auto& [mean, k] : {std::pair{0.059, 0.5}, std::pair{3.0, 2.0}, std::pair{40.0, 0.8}}) {
    TrialStream stream(3, 2, static_cast<uint64_t>(mean * 1000));
    const auto [m, v] =
        moments([&] { return static_cast<double>(NegativeBinomialDraw(stream, mean, k)); }, n);
    const double variance = mean + mean * mean / k;
    EXPECT_NEAR(m, mean, 5 * std::sqrt(variance / n)) << mean;
    EXPECT_NEAR(v / variance, 1, 0.05) << mean;
  }
  TrialStream stream(3, 3, 0);
  const auto [m, v] = moments(
      [&] { return static_cast<double>(PoissonDraw(stream, 1e17) - 100000000000000000); }, 20000);
  EXPECT_NEAR(m, 0, 5 * std::sqrt(1e17 / 20000));
  EXPECT_NEAR(v / 1e17, 1, 0.06);
}

// Absurd means end at once: refused beyond 1e18, never a loop without end.
TEST(CountDistributions, RefuseMeansTheyCannotDraw) {
  TrialStream stream(1, 1, 1);
  EXPECT_THROW(PoissonDraw(stream, 1e300), InputError);
  EXPECT_THROW(PoissonDraw(stream, -1), InputError);
  EXPECT_THROW(PoissonDraw(stream, std::nan("")), InputError);
  EXPECT_THROW(PoissonDraw(stream, INFINITY), InputError);
  EXPECT_THROW(GammaDraw(stream, 0), InputError);
  EXPECT_THROW(GammaDraw(stream, 1e301), InputError);
  EXPECT_THROW(NegativeBinomialDraw(stream, 1, 0), InputError);
  EXPECT_THROW(NegativeBinomialDraw(stream, 1e300, 1), InputError);
  EXPECT_EQ(PoissonDraw(stream, 0), 0);
  EXPECT_GT(GammaDraw(stream, 1e300), 0);
  EXPECT_GE(PoissonDraw(stream, 1e18), 0);
}

}  // namespace
}  // namespace zelmora::plan
