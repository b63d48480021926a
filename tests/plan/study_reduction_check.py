#!/usr/bin/env python3
"""Independent figures for the reduction taken from a study and plans over its draws
(study_reduction_test.cc).

Run once by hand: /usr/bin/python3 tests/plan/study_reduction_check.py (numpy and scipy from
Debian's python3-numpy and python3-scipy; about a minute). It shares no code or shortcut with
the C++: the reduction's posterior is drawn from numpy's Dirichlet generator (not the C++'s grid
of Beta quantiles), the catch's posterior is scipy's Beta, the conditional test's cuts come
from scipy's binomial, and the power is summed over the total in full.

The fixture: one net (arena 100 km², 1000 trials per row) at a density of 0.01 per km², so
that a row's catch per control soak is its share caught; Poisson catches, the conditional
exact test at alpha 0.05 (two-sided), power 0.8, one treatment soak per control soak.

1. The nodes (i + 1/2) / 24 of the reduction's posterior, Jeffreys' Dirichlet(a + 1/2, b + 1/2,
   c + 1/2, d + 1/2) of the paired table, for two rows: by 4e6 draws (the quantiles' Monte-Carlo
   standard error is below 2e-4).
2. A one-row study with pingers (60 caught by the control, 15 with pingers, 12 by both): the
   point (catch 0.06 per soak, reduction 0.75) and the smallest trial whose exact power, and
   that of every larger trial up to twice it, reaches 0.8.
3. A point of four draws of the response threshold (the rows below): the expected power at
   1000 and at 300 control soaks, averaged over the draws with equal weight, each draw's catch
   and reduction from its own posteriors (independent within a draw); and the smallest trial
   whose expected power reaches 0.8. The integral over each draw is a midpoint rule over 160
   quantiles of the catch and 160 of the reduction (the reduction's from 4e6 draws): with 80
   of each it moves by less than 2e-4.
"""
import numpy as np
from scipy import stats

ALPHA = 0.05
TRIALS = 1000
DRAWS = [  # control caught, pingered caught, caught by both
    (60, 15, 12),
    (55, 25, 20),
    (62, 40, 33),
    (58, 52, 45),
]
RNG = np.random.default_rng(20261213)
NODES = 160  # of each draw's catch and reduction in part 3


def reduction_sample(control, treatment, both, n=4_000_000):
    a, b, c = both, treatment - both, control - both
    d = TRIALS - a - b - c
    p = RNG.dirichlet([a + 0.5, b + 0.5, c + 0.5, d + 0.5], size=n)
    return 1 - (p[:, 0] + p[:, 1]) / (p[:, 0] + p[:, 2])


def nodes(sample, n):
    return np.quantile(sample, (np.arange(n) + 0.5) / n)


# The conditional test of two Poisson totals with equal exposure: given the total s, the
# treatment count is Binomial(s, 1/2) under the null; it rejects towards a lower treatment rate
# at k when P(Y <= k | s) <= alpha / 2.
S_MAX = 3000
CUT = np.array([int(np.max(np.nonzero(stats.binom.cdf(np.arange(s + 1), s, 0.5) <= ALPHA / 2)[0],
                           initial=-1)) for s in range(S_MAX + 1)])


def power(control_soaks, lam, r):
    """Power at control means lam per soak and reductions r (arrays of one shape)."""
    lam = np.asarray(lam, dtype=float)
    r = np.asarray(r, dtype=float)
    total = control_soaks * lam * (2 - r)
    p_treat = (1 - r) / (2 - r)
    top = int(np.max(total) + 12 * np.sqrt(np.max(total)) + 40)
    assert top <= S_MAX
    s = np.arange(top + 1)
    cut = CUT[: top + 1]
    weights = stats.poisson.pmf(s, total[..., None])
    tails = np.where(cut >= 0, stats.binom.cdf(cut, s, p_treat[..., None]), 0.0)
    return np.sum(weights * tails, axis=-1)


def smallest_size(reaches, start=1):
    n = start
    while not reaches(n):
        n += 1
    return n


def part1():
    print("1. reduction nodes (24) of the paired posterior")
    for control, treatment, both in [(58, 52, 45), (30, 0, 0)]:
        node = nodes(reduction_sample(control, treatment, both), 24)
        print(f"  control {control}, pingered {treatment}, both {both}:")
        print("   ", ", ".join(f"{x:.5f}" for x in node))


def part2():
    print("2. one-row study: catch 0.06 per soak, reduction 0.75")
    lam, r = 0.06, 0.75
    first = smallest_size(lambda n: power(n, lam, r) >= 0.8)
    n = first
    while any(power(m, lam, r) < 0.8 for m in range(n, 2 * n + 1)):
        n += 1
    print(f"  first size reaching 0.8: {first} (power {power(first, lam, r):.6f}); "
          f"stays from {n} (power {power(n, lam, r):.6f})")


def part3():
    print("3. four draws: expected power")
    grid = []
    for control, treatment, both in DRAWS:
        lam = stats.beta.ppf((np.arange(NODES) + 0.5) / NODES, control + 0.5,
                             TRIALS - control + 0.5)
        red = nodes(reduction_sample(control, treatment, both), NODES)
        grid.append(np.meshgrid(lam, red, indexing="ij"))

    def expected(n):
        return np.mean([power(n, lam, red).mean() for lam, red in grid])

    for n in (300, 1000):
        print(f"  at {n} control soaks: {expected(n):.6f}")
    low, high = 1, 1
    while expected(high) < 0.8:
        low, high = high, high * 2
    while high - low > 1:
        mid = (low + high) // 2
        (low, high) = (mid, high) if expected(mid) < 0.8 else (low, mid)
    print(f"  smallest with expected power 0.8: {high} ({expected(high):.6f}; "
          f"{high - 1}: {expected(high - 1):.6f})")
    limit = np.mean([np.mean(red[0] > 0) for _, red in grid])
    print(f"  limit (share of reductions above 0): {limit:.5f}")


if __name__ == "__main__":
    part1()
    part2()
    part3()
