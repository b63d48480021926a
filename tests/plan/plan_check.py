#!/usr/bin/env python3
"""Independent values for the plan's rows at λc = 0.059 (trial_plan_test.cc).

Run once by hand (python3 tests/plan/plan_check.py). For 50, 75 and 92 % reductions, equal arms
and Poisson catches, it computes Zhu & Lakkis's closed-form sizes (methods 1-3) from their
formulas in 40-digit arithmetic, and the conditional exact test's power at each size with
exact_power_check.py's sums (no code shared with the C++).
"""
from mpmath import mp, mpf, sqrt, log, ceil

from exact_power_check import exact, z_quantile

mp.dps = 40


def closed_form_soaks(method, mc, r, alpha=0.05, power=0.8):
    m0, m1 = mpf(mc), mpf(mc) * (1 - mpf(r))
    v1 = 1 / m0 + 1 / m1
    if method == 1:
        v0 = 2 / m0
    elif method == 2:
        v0 = v1
    else:
        pooled = (m0 + m1) / 2
        v0 = 2 / pooled
    za, zb = z_quantile(1 - mpf(alpha) / 2), z_quantile(power)
    return int(ceil((za * sqrt(v0) + zb * sqrt(v1)) ** 2 / log(m1 / m0) ** 2))


if __name__ == "__main__":
    mc = 0.059
    for r in (0.5, 0.75, 0.92):
        for method in (1, 2, 3):
            n = closed_form_soaks(method, mc, r)
            power, _ = exact("conditional", mc, mc * (1 - r), 1, n, n, 0.05)
            print(f"r={r} method {method}: {n} soaks, conditional power {mp.nstr(power, 10)}")
