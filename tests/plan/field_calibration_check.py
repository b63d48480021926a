#!/usr/bin/env python3
"""Independent values for field_calibration_test.cc: the MOVER interval of a calibrated catch.

Run once by hand (python3 tests/plan/field_calibration_check.py). Garwood's interval from
mpmath's regularized incomplete gamma function, Clopper-Pearson's from exact binomial sums in
40 digits, each solved by bisection; the combination written out from the method's definition.
"""
from mpmath import mp, mpf, gammainc, binomial, fsum, log, exp, sqrt, inf, nstr

mp.dps = 40


def bisect(f, target, lo, hi):
    lo, hi = mpf(lo), mpf(hi)
    for _ in range(200):
        mid = (lo + hi) / 2
        if f(mid) < target:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def garwood(x):
    lo = mpf(0) if x == 0 else bisect(lambda m: gammainc(x, 0, m, regularized=True), 0.025, 0, x + 500)
    hi = bisect(lambda m: gammainc(x + 1, 0, m, regularized=True), 0.975, 0, x + 500)
    return lo, hi


def at_least(s, n, p):
    return 1 - fsum(binomial(n, k) * p ** k * (1 - p) ** (n - k) for k in range(s))


def clopper_pearson(s, n):
    lo = mpf(0) if s == 0 else bisect(lambda p: at_least(s, n, p), 0.025, 0, 1)
    hi = mpf(1) if s == n else bisect(lambda p: at_least(s + 1, n, p), 0.975, 0, 1)
    return lo, hi


def calibrate(x, m, d0, cal, target, same, d, k=None, rate=None):
    """cal, target: (caught, trials, arena). Returns q, q interval, lambda, lambda interval."""
    # Factors as (estimate, lower end, upper end, sign) on the natural scale.
    factors = []
    if rate is None:
        lo, hi = garwood(x)
        widen = 1 if k is None or x == 0 else sqrt(1 + mpf(x) / (m * k))
        if x == 0:
            factors.append((mpf(0), mpf(0), hi, 1))
        else:
            xe = mpf(x)
            factors.append((xe, xe * exp(-widen * (log(xe) - log(lo))),
                            xe * exp(widen * (log(hi) - log(xe))), 1))
        unit = mpf(1) / m
    else:
        unit = mpf(rate)

    def share(row, sign):
        c, n, _ = row
        lo, hi = clopper_pearson(c, n)
        return (mpf(c) / n, lo, hi, sign)

    def mover(fs, scale):
        if any(f[0] == 0 for f in fs):
            up = sum((log(f[2]) - log(f[0])) ** 2 for f in fs if f[0] != 0 and f[3] > 0) + \
                 sum((log(f[0]) - log(f[1])) ** 2 for f in fs if f[3] < 0)
            top = sum(log(f[2]) if f[0] == 0 else f[3] * log(f[0]) for f in fs)
            return mpf(0), mpf(0), scale * exp(top + sqrt(up))
        est = sum(f[3] * log(f[0]) for f in fs)
        down = sum((log(f[0]) - log(f[1])) ** 2 if f[3] > 0 else (log(f[2]) - log(f[0])) ** 2 for f in fs)
        up = sum((log(f[2]) - log(f[0])) ** 2 if f[3] > 0 else (log(f[0]) - log(f[1])) ** 2 for f in fs)
        return scale * exp(est), scale * exp(est - sqrt(down)), scale * exp(est + sqrt(up))

    q = mover(factors + [share(cal, -1)], unit / (d0 * cal[2]))
    if same:
        lam = mover(factors, unit * d / d0)
    else:
        lam = mover(factors + [share(target, 1), share(cal, -1)], unit * d / d0 * target[2] / cal[2])
    return q, lam


cases = [
    ("different rows", dict(x=12, m=200, d0=0.5, cal=(25, 20000, 30000), target=(40, 20000, 20000), same=False, d=1)),
    ("same row", dict(x=12, m=200, d0=0.5, cal=(25, 20000, 30000), target=(25, 20000, 30000), same=True, d=1)),
    ("negative binomial", dict(x=12, m=200, d0=0.5, cal=(25, 20000, 30000), target=(40, 20000, 20000), same=False, d=1, k=0.5)),
    ("no field catch", dict(x=0, m=50, d0=0.5, cal=(25, 20000, 30000), target=(40, 20000, 20000), same=False, d=2)),
    ("target caught nothing", dict(x=12, m=200, d0=0.5, cal=(25, 20000, 30000), target=(0, 2000, 20000), same=False, d=1)),
    ("bare rate", dict(x=None, m=None, d0=0.5, cal=(25, 20000, 30000), target=(40, 20000, 20000), same=False, d=1, rate=0.059)),
]
for name, c in cases:
    q, lam = calibrate(**c)
    print(name, "q", [nstr(v, 17) for v in q], "lambda", [nstr(v, 17) for v in lam])
