#!/usr/bin/env python3
"""Independent exact powers of the two-Poisson-arm tests, for exact_power_test.cc.

Run once by hand (python3 tests/plan/exact_power_check.py); it prints the expected values the
test pins. It sums the product of both Poisson totals' probabilities in 40-digit arithmetic
(mpmath) over ±(15 sd + 40) around each mean, with the conditional test's binomial tails summed
in full, and no shortcut shared with the C++ code (no tail bounds, no windows, no recurrences).
"""
import math
from mpmath import mp, mpf, exp, log, loggamma, sqrt, erfc, ceil

mp.dps = 40


def z_quantile(p):
    # Normal quantile by bisection on erfc in 40 digits.
    lo, hi = mpf(-40), mpf(40)
    for _ in range(200):
        mid = (lo + hi) / 2
        if erfc(-mid / sqrt(2)) / 2 < p:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def poisson(mean):
    if mean == 0:
        return {0: mpf(1)}
    lo = max(0, int(mean - 15 * math.sqrt(mean) - 40))
    hi = int(mean + 15 * math.sqrt(mean) + 40)
    m = mpf(mean)
    return {k: exp(-m + k * log(m) - loggamma(k + 1)) for k in range(lo, hi + 1)}


def binomial_pmf(s, p):
    p = mpf(p)
    if p == 0:
        return [mpf(1)] + [mpf(0)] * s
    return [exp(loggamma(s + 1) - loggamma(k + 1) - loggamma(s - k + 1) + k * log(p) +
                (s - k) * log(1 - p)) for k in range(s + 1)]


def side_statistic(test, yc, yt, nc, nt, f, z):
    if test == "score":
        s = yc + yt
        if s == 0:
            return 0
        p0 = mpf(nt) * f / (nc + nt * f)
        zs = (yt - s * p0) / sqrt(s * p0 * (1 - p0))
        return -1 if zs <= -z else (1 if zs >= z else 0)
    a, b = mpf(yc), mpf(yt)
    if yc == 0 or yt == 0:
        a, b = a + mpf(1) / 2, b + mpf(1) / 2
    zw = (log(a / nc) - log(b / (nt * f))) / sqrt(1 / a + 1 / b)
    return -1 if zw >= z else (1 if zw <= -z else 0)


def exact(test, mc, mt, f, nc, nt, alpha):
    f = mpf(f)
    z = z_quantile(1 - mpf(alpha) / 2)
    if test == "conditional":
        p0 = mpf(nt) * f / (nc + nt * f)
        def power_over(total, p):
            power = mpf(0)
            size = mpf(0)
            for s, ws in poisson(total).items():
                null = binomial_pmf(s, p0)
                alt = binomial_pmf(s, p)
                tail = mpf(0)
                for k in range(s + 1):
                    tail += null[k]
                    lower_p = tail
                    upper_p = 1 - tail + null[k]
                    if lower_p <= alpha / 2:
                        power += ws * alt[k]
                    if lower_p <= alpha / 2 or upper_p <= alpha / 2:
                        size += ws * null[k]
            return power, size
        alt_total = nc * mpf(mc) + nt * mpf(mt)
        power, _ = power_over(alt_total, nt * mpf(mt) / alt_total)
        _, size = power_over(nc * mpf(mc) + nt * f * mpf(mc), p0)
        return power, size
    control = poisson(nc * mc)
    def sums(treatment):
        lower = either = mpf(0)
        for yc, wc in control.items():
            for yt, wt in treatment.items():
                side = side_statistic(test, yc, yt, nc, nt, f, z)
                if side < 0:
                    lower += wc * wt
                if side != 0:
                    either += wc * wt
        return lower, either
    return sums(poisson(nt * mt))[0], sums(poisson(nt * float(f) * mc))[1]


def wald_formula_soaks(mc, r, f, rho, alpha=0.05, power=0.8):
    mt = mc * (1 - r) * f
    zz = z_quantile(1 - mpf(alpha) / 2) + z_quantile(power)
    n = zz * zz * (1 / mpf(mc) + 1 / (rho * mpf(mt))) / log(1 - mpf(r)) ** 2
    return int(ceil(n)), int(ceil(rho * n))


if __name__ == "__main__":
    cases = [(0.059, 0.5, 1, 1), (0.059, 0.75, 1, 1), (0.059, 0.92, 1, 1), (0.059, 0.5, 2, 3)]
    for mc, r, f, rho in cases:
        nc, nt = wald_formula_soaks(mc, r, f, rho)
        mt = mc * (1 - r) * f
        for test in ("wald", "score", "conditional"):
            power, size = exact(test, mc, mt, f, nc, nt, 0.05)
            print(f"mc={mc} r={r} F={f} rho={rho} nc={nc} nt={nt} {test}: "
                  f"power {mp.nstr(power, 17)} size {mp.nstr(size, 17)}")
    # Sizes near the smallest ones for the exact tests: power at n-1 and n is printed by the
    # test's own search results, checked here.
    import sys
    for arg in sys.argv[1:]:
        test, mc, r, f, rho, nc = arg.split(",")
        mc, r, f, rho, nc = float(mc), float(r), float(f), float(rho), int(nc)
        nt = int(math.ceil(rho * nc))
        power, size = exact(test, mc, mc * (1 - r) * f, f, nc, nt, 0.05)
        print(f"{arg}: nt={nt} power {mp.nstr(power, 17)} size {mp.nstr(size, 17)}")
