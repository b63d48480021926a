#include "plan/exact_intervals.h"

#include <cmath>
#include <utility>

namespace zelmora::plan {
namespace {

constexpr double kTiny = 1e-300;
constexpr double kEpsilon = 1e-15;

// Lentz's evaluation of a continued fraction b0 + a1/(b1 + a2/(b2 + …)) with terms from `term`
// (m ≥ 1 gives {a_m, b_m}).
template <typename Term>
double ContinuedFraction(double b0, Term term) {
  double f = b0 == 0 ? kTiny : b0;
  double c = f;
  double d = 0;
  for (int m = 1; m < 100000; ++m) {
    const auto [a, b] = term(m);
    d = b + a * d;
    d = 1 / (d == 0 ? kTiny : d);
    c = b + a / c;
    if (c == 0) c = kTiny;
    const double delta = c * d;
    f *= delta;
    if (std::fabs(delta - 1) < kEpsilon) break;
  }
  return f;
}

// The regularized lower incomplete gamma function P(a, x).
double GammaP(double a, double x) {
  if (x <= 0) return 0;
  const double front = std::exp(-x + a * std::log(x) - std::lgamma(a));
  if (x < a + 1) {
    double term = 1 / a;
    double sum = term;
    for (double n = 1; n < 100000 && term > sum * kEpsilon; ++n) {
      term *= x / (a + n);
      sum += term;
    }
    return front * sum;
  }
  // Q(a, x) = front / (x + 1 − a − 1(1 − a)/(x + 3 − a − …)).
  const double q = front / ContinuedFraction(x + 1 - a, [&](int m) {
                     const double n = m;
                     return std::pair{-n * (n - a), x + 2 * n + 1 - a};
                   });
  return 1 - q;
}

// The continued fraction of the incomplete beta function, for x < (a + 1) / (a + b + 2).
double BetaFraction(double a, double b, double x) {
  // I_x(a, b) = front / a × 1 / (1 + d1 / (1 + d2 / (1 + …))), with
  // d_{2m+1} = −(a + m)(a + b + m) x / ((a + 2m)(a + 2m + 1)), d_{2m} = m (b − m) x / ((a + 2m −
  // 1)(a + 2m)).
  return 1 / ContinuedFraction(1, [&](int step) {
           if (step % 2 == 1) {
             const double m = (step - 1) / 2;
             return std::pair{-(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1)), 1.0};
           }
           const double m = step / 2;
           return std::pair{m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m)), 1.0};
         });
}

// The regularized incomplete beta function I_x(a, b).
double BetaI(double a, double b, double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                a * std::log(x) + b * std::log1p(-x));
  if (x < (a + 1) / (a + b + 2)) return front * BetaFraction(a, b, x) / a;
  return 1 - front * BetaFraction(b, a, 1 - x) / b;
}

// The x in [low, high] where the rising function f crosses `target`, by bisection.
template <typename F>
double Solve(F f, double target, double low, double high) {
  for (int i = 0; i < 200 && high - low > 1e-14 * high; ++i) {
    const double mid = (low + high) / 2;
    (f(mid) < target ? low : high) = mid;
  }
  return (low + high) / 2;
}

}  // namespace

Interval PoissonMeanInterval(int64_t count, double alpha) {
  const double x = static_cast<double>(count);
  const double top = x + 50 * std::sqrt(x + 1) + 50;
  // P(X ≥ x | μ) = P(x, μ) rises with μ; P(X ≤ x | μ) = 1 − P(x + 1, μ) falls.
  const double low =
      count == 0 ? 0.0 : Solve([&](double m) { return GammaP(x, m); }, alpha / 2, 0, top);
  const double high = Solve([&](double m) { return GammaP(x + 1, m); }, 1 - alpha / 2, 0, top);
  return {low, high};
}

Interval BinomialShareInterval(int64_t successes, int64_t trials, double alpha) {
  const double s = static_cast<double>(successes);
  const double n = static_cast<double>(trials);
  const double low = successes == 0
                         ? 0.0
                         : Solve([&](double p) { return BetaI(s, n - s + 1, p); }, alpha / 2, 0, 1);
  const double high = successes == trials ? 1.0
                                          : Solve([&](double p) { return BetaI(s + 1, n - s, p); },
                                                  1 - alpha / 2, 0, 1);
  return {low, high};
}

double StudentTQuantile(double p, double df) {
  // P(T > t) = I_x(df/2, 1/2) / 2 with x = df / (df + t²), which rises with x.
  const double x = Solve([&](double v) { return BetaI(df / 2, 0.5, v) / 2; }, 1 - p, 0, 1);
  return std::sqrt(df * (1 - x) / x);
}

}  // namespace zelmora::plan
