#!/usr/bin/env python3
"""Independent figures for the cut distributions' quantiles, pinned in uncertain_parameters_test.cc.
Run once with python3 (python3-scipy).

A distribution cut to a parameter's valid range a ... b has the quantile
Q(F(a) + u (F(b) - F(a))). scipy gives it directly for the normal (truncnorm, which works in
the tail where it is precise); for the others it is computed here from scipy's cdf and ppf, and
checked against a bisection on the cdf at 60 digits (mpmath) where the numbers are not plain.
"""
import math

import mpmath
from scipy import stats

mpmath.mp.dps = 60
Z975 = stats.norm.ppf(0.975)


def cut_quantile(dist, a, b, u):
    lo, hi = dist.cdf(a), dist.cdf(b)
    if lo > 0.5:  # from the upper tail, where the probabilities are precise
        slo, shi = dist.sf(a), dist.sf(b)
        return dist.isf(shi + (1 - u) * (slo - shi))
    return dist.ppf(lo + u * (hi - lo))


def check(cdf, a, b, u, x):
    """x against a bisection of the cut cdf at 60 digits."""
    fa, fb = cdf(mpmath.mpf(a)), cdf(mpmath.mpf(b))
    target = fa + mpmath.mpf(u) * (fb - fa)
    lo, hi = mpmath.mpf(a), mpmath.mpf(b)
    for _ in range(400):
        mid = (lo + hi) / 2
        if cdf(mid) < target:
            lo = mid
        else:
            hi = mid
    assert abs(lo - x) <= 1e-13 * max(1, abs(x)), (a, b, u, x, lo)


def ncdf(mean, sd):
    return lambda x: mpmath.ncdf(x, mean, sd)


def lncdf(mu, sigma):
    return lambda x: mpmath.ncdf(mpmath.log(x), mu, sigma) if x > 0 else mpmath.mpf(0)


cases = []  # (key, distribution text, u, value)

# response_level50 (0 ... 300): a uniform inside its range, and one the range cuts.
for u in (1e-9, 0.3, 0.999):
    cases.append(("uniform 85 120", u, cut_quantile(stats.uniform(85, 35), 0, 300, u)))
for u in (0.25, 0.9):
    cases.append(("uniform -100 100", u, cut_quantile(stats.uniform(-100, 200), 0, 300, u)))

# speed (0.01 ... largest single): a normal barely cut at 0.01.
for u in (0.001, 0.5, 0.975):
    x = stats.truncnorm.ppf(u, (0.01 - 1.2) / 0.2, math.inf, loc=1.2, scale=0.2)
    check(ncdf(1.2, 0.2), 0.01, 1e30, u, x)
    cases.append(("normal 1.2 0.2", u, x))

# pinger_failure (0 ... 1): a normal mostly above the range, taken from its upper tail.
for u in (0.01, 0.5, 0.99):
    x = stats.truncnorm.ppf(u, (0 - 2) / 0.25, (1 - 2) / 0.25, loc=2, scale=0.25)
    check(ncdf(2, 0.25), 0, 1, u, x)
    cases.append(("normal 2 0.25 (pinger_failure)", u, x))

# site_sd (0 ... 50): log-normal by median and sdlog, and by its central 95 %.
for u in (0.02, 0.5, 0.98):
    x = cut_quantile(stats.lognorm(0.5, scale=6), 0, 50, u)
    check(lncdf(math.log(6), 0.5), 1e-300, 50, u, x)
    cases.append(("lognormal median 6 sdlog 0.5", u, x))
mu = (math.log(20) + math.log(80)) / 2
sigma = (math.log(80) - math.log(20)) / (2 * Z975)
for u in (0.025, 0.5, 0.975):
    x = cut_quantile(stats.lognorm(sigma, scale=math.exp(mu)), 0, 50, u)
    check(lncdf(mu, sigma), 1e-300, 50, u, x)
    cases.append(("lognormal 95 % 20 80 (site_sd)", u, x))

# source_level (0 ... 300): a triangular inside its range.
tri = stats.triang((132 - 125) / (140 - 125), loc=125, scale=15)
for u in (0.1, 7 / 15, 0.9):
    cases.append(("triangular 125 132 140", u, cut_quantile(tri, 0, 300, u)))

for name, u, x in cases:
    print(f"{name:34s} u = {u!r:22s} {x!r}")
