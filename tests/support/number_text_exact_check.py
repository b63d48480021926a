#!/usr/bin/env python3
"""Checks ParseRealText and RealText against exact rational arithmetic.

number_text_exact_check.py PROBE [--cases N] [--seed S]

PROBE is the number_text_probe program. The expected answers are computed here with Python's
exact fractions, independently of the C++ conversions:
  ParseRealText: a correct text gives the extended value nearest to the text's exact value
    (ties to even, gradual underflow, overflow beyond the largest finite value); a faulty text
    gives the nearest value to its mantissa digits run together, and the 1-based position of the
    first character that does not fit.
  RealText: the exact value rounded to 18 significant digits (ties to even), then to 15, the
    16th digit rounding half up; fixed form while the decimal exponent E (0.d... x 10^E) is in
    -3 ... 15, else the exponent form.
The cases are random, weighted towards the hard ones: exact midpoints between neighbouring
extended values and texts just beside them, values at the ends of the range, and values whose
decimal expansion ties at the 18th digit or reaches the 16th-digit rounding through the 18th.
Prints every mismatch (the first 20 in full) and exits 1 when there is one.
"""

import argparse
import random
import re
import subprocess
import sys
from fractions import Fraction

SIGNIFICAND_BITS = 64
MIN_EXPONENT = -16445  # of the last significand bit: the smallest subnormal is 2^-16445
MAX_EXPONENT = 16320   # the largest finite value is (2^64 - 1) x 2^16320
LARGEST = Fraction((1 << 64) - 1) * (1 << MAX_EXPONENT)

if hasattr(sys, "set_int_max_str_digits"):  # exact texts at the ends of the range are long
    sys.set_int_max_str_digits(0)


def floor_log2(v):
    """The integer k with 2^k <= v < 2^(k+1), for a positive fraction v."""
    k = v.numerator.bit_length() - v.denominator.bit_length()
    if Fraction(2) ** k > v:
        k -= 1
    return k


def round_half_even(v):
    floor = v.numerator // v.denominator
    rest = v - floor
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and floor % 2 == 1):
        return floor + 1
    return floor


def nearest_extended(v):
    """(significand, exponent) of the extended value nearest to v >= 0, or None on overflow."""
    if v == 0:
        return 0, MIN_EXPONENT
    e = max(floor_log2(v) - (SIGNIFICAND_BITS - 1), MIN_EXPONENT)
    n = round_half_even(v / Fraction(2) ** e)
    if n == 1 << SIGNIFICAND_BITS:
        n, e = n >> 1, e + 1
    if e > MAX_EXPONENT:
        return None
    return n, e


def encode(negative, significand, exponent):
    if significand < 1 << 63:  # subnormal or zero
        biased = 0
    else:
        biased = exponent + 63 + 16383
    return "%04X%016X" % ((0x8000 if negative else 0) | biased, significand)


def decode(bits):
    sign_exponent, significand = int(bits[:4], 16), int(bits[4:], 16)
    biased = sign_exponent & 0x7FFF
    exponent = MIN_EXPONENT if biased == 0 else biased - 16383 - 63
    return sign_exponent >> 15 == 1, Fraction(significand) * Fraction(2) ** exponent


# ---- ParseRealText -------------------------------------------------------------------------

MANTISSA = re.compile(r" *([+-]?)([0-9]*)(?:\.([0-9]*))?")
EXPONENT = re.compile(r"[Ee]([+-]?[0-9]*)")


def scan(text):
    """(negative, mantissa digits, digits after the point, exponent, error position)."""
    if text == "":
        return False, "", 0, 0, 0
    mantissa = MANTISSA.match(text)
    negative = mantissa.group(1) == "-"
    fraction = mantissa.group(3) or ""
    digits = mantissa.group(2) + fraction
    i, exponent = mantissa.end(), 0
    exponent_part = EXPONENT.match(text, i)
    if exponent_part:
        i = exponent_part.end()
        if not exponent_part.group(1).lstrip("+-"):
            return negative, digits, len(fraction), 0, i + 1
        exponent = int(exponent_part.group(1))
    if i < len(text):
        return negative, digits, len(fraction), 0, i + 1
    return negative, digits, len(fraction), exponent, 0


def expected_parse(text):
    negative, digits, fraction_digits, exponent, position = scan(text)
    if position != 0:  # the mantissa digits run together, nothing else applied
        negative, fraction_digits, exponent = False, 0, 0
    if not digits:
        return encode(False, 0, MIN_EXPONENT) + " %d" % position
    mantissa = int(digits)
    if mantissa == 0:
        return encode(negative, 0, MIN_EXPONENT) + " %d" % position
    scale = exponent - fraction_digits
    magnitude = len(str(mantissa)) + scale  # mantissa x 10^scale < 10^magnitude
    if magnitude - 1 > 4933:  # at least 10^4933, beyond the largest value
        return "overflow"
    if magnitude < -4952:  # below half the smallest subnormal: zero
        return encode(negative, 0, MIN_EXPONENT) + " %d" % position
    nearest = nearest_extended(Fraction(mantissa) * Fraction(10) ** scale)
    if nearest is None:
        return "overflow"
    return encode(negative, *nearest) + " %d" % position


def decimal_text(v, rng):
    """An exact decimal text of the positive fraction v, whose denominator divides a power of 10,
    in one of several spellings."""
    twos = (v.denominator & -v.denominator).bit_length() - 1
    fives, rest = 0, v.denominator >> twos
    while rest % 5 == 0:
        fives, rest = fives + 1, rest // 5
    scale = max(twos, fives)
    digits = str(v.numerator * 10 ** scale // v.denominator)
    style = rng.randrange(3)
    if style == 0:
        return "%se-%d" % (digits, scale)
    if style == 1 and scale <= len(digits) + 30:
        if scale >= len(digits):
            return "0." + "0" * (scale - len(digits)) + digits
        return digits[: len(digits) - scale] + "." + digits[len(digits) - scale:]
    point = rng.randrange(1, len(digits) + 1)
    return "%s.%sE%+d" % (digits[:point], digits[point:], len(digits) - point - scale)


def random_extended(rng, low, high):
    """A random positive extended value with its last significand bit's exponent in low..high."""
    exponent = rng.randint(low, high)
    significand = rng.randrange(1 << 63, 1 << 64)
    return significand, exponent


def parse_cases(rng, count):
    texts = []
    edges = [
        (LARGEST, "the largest value"),
        (LARGEST + Fraction(2) ** MAX_EXPONENT / 2, "the first tie past it: overflow"),
        (Fraction(2) ** MIN_EXPONENT, "the smallest subnormal"),
        (Fraction(2) ** MIN_EXPONENT / 2, "a tie with zero"),
        (Fraction(2) ** (MIN_EXPONENT + 63), "the smallest normal"),
        (Fraction(2) ** (MIN_EXPONENT + 63) - Fraction(2) ** MIN_EXPONENT / 2, "a tie below it"),
    ]
    for value, _ in edges:
        tiny = Fraction(1, 10 ** 6000) if value < 1 else Fraction(1, 10 ** 10)  # far below an ulp
        for v in (value, value + tiny, value - tiny):
            texts.append(decimal_text(v, rng))
    while len(texts) < count:
        # Few of the long exact texts near the smallest values (kind 2): they cost the most.
        kind = rng.choices(range(6), weights=[10, 10, 1, 10, 10, 10])[0]
        sign = rng.choice(["", "", "-", "+"])
        blanks = " " * rng.choice([0, 0, 0, 2])
        if kind == 0:  # random digits and exponent over the whole range
            digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 30)))
            point = rng.randint(0, len(digits))
            text = digits[:point] + "." + digits[point:] if rng.random() < 0.7 else digits
            text += rng.choice("eE") + str(rng.randint(-4970, 4950)) if rng.random() < 0.8 else ""
        elif kind in (1, 2):  # an exact midpoint between neighbours, or a value just beside it
            low, high = (-200, 200) if kind == 1 else (MIN_EXPONENT, MIN_EXPONENT + 400)
            n, e = random_extended(rng, low, high)
            if kind == 2 and rng.random() < 0.5:
                n >>= rng.randint(1, 62)  # a subnormal
            v = (Fraction(n) + Fraction(1, 2)) * Fraction(2) ** e
            if rng.random() < 0.4:  # a decimal step of about a billionth of an ulp
                step = Fraction(round(Fraction(2) ** e * 10 ** (5000 - rng.randint(3, 12))), 10 ** 5000)
                v += step if rng.random() < 0.5 else -step
            text = decimal_text(v, rng)
        elif kind == 3:  # an exactly representable value
            n, e = random_extended(rng, -120, 60)
            text = decimal_text(Fraction(n) * Fraction(2) ** e, rng)
        elif kind == 4:  # 19 to 21 digits, which rarely name an extended value
            digits = str(rng.randrange(10 ** 18, 10 ** 21))
            text = digits[:1] + "." + digits[1:] + "e" + str(rng.randint(-40, 40))
        else:  # a faulty text: a character that does not fit, somewhere
            digits = str(rng.randrange(1, 10 ** rng.randint(1, 25)))
            text = digits[: rng.randint(0, len(digits))] + "." + digits + "e" + str(rng.randint(-9, 9))
            at = rng.randint(0, len(text))
            text = text[:at] + rng.choice("x,. e+-$\t") + text[at:]
        texts.append(blanks + sign + text)
    return texts


# ---- RealText ------------------------------------------------------------------------------

def expected_real_text(bits):
    negative, v = decode(bits)
    if v == 0:
        return "0"
    exponent = len(str(v.numerator)) - len(str(v.denominator))  # E, give or take one
    while Fraction(10) ** exponent <= v:
        exponent += 1
    while Fraction(10) ** (exponent - 1) > v:
        exponent -= 1
    n18 = round_half_even(v * Fraction(10) ** (18 - exponent))
    if n18 == 10 ** 18:
        n18, exponent = 10 ** 17, exponent + 1
    digits18 = str(n18)
    n15 = int(digits18[:15]) + (1 if digits18[15] >= "5" else 0)
    if n15 == 10 ** 15:
        n15, exponent = 10 ** 14, exponent + 1
    digits = str(n15).rstrip("0")
    if -3 <= exponent <= 15:
        if exponent <= 0:
            text = "0." + "0" * -exponent + digits
        elif len(digits) <= exponent:
            text = digits + "0" * (exponent - len(digits))
        else:
            text = digits[:exponent] + "." + digits[exponent:]
    else:
        text = digits[0] + ("." + digits[1:] if len(digits) > 1 else "") + "E%d" % (exponent - 1)
    return ("-" if negative else "") + text


def near_decimal(rng, digits, exponent):
    """The bits of the extended value nearest to 0.digits x 10^exponent."""
    v = Fraction(int(digits)) * Fraction(10) ** (exponent - len(digits))
    return encode(rng.random() < 0.5, *nearest_extended(v))


def real_text_cases(rng, count):
    cases = []
    while len(cases) < count:
        kind = rng.randrange(5)
        negative = rng.random() < 0.5
        if kind == 0:  # any finite value, subnormals included
            biased = rng.randrange(0, 0x7FFF)
            significand = rng.randrange(1 << 63, 1 << 64) if biased else rng.randrange(1, 1 << 63)
            cases.append("%04X%016X" % ((0x8000 if negative else 0) | biased, significand))
        elif kind == 1:  # around the fixed form's range
            cases.append(encode(negative, *random_extended(rng, -90, 0)))
        elif kind == 2:  # a tie at the 18th digit: a / 2^k whose expansion has 19 digits ending in 5
            k = rng.randint(1, 27)
            low, high = -(-10 ** 18 // 5 ** k), min(10 ** 19 // 5 ** k, 1 << 64)
            if low >= high:
                continue
            a = rng.randrange(low, high) | 1
            if a >= high or a * 5 ** k >= 10 ** 19:
                continue
            cases.append(encode(negative, *nearest_extended(Fraction(a, 2 ** k))))
        elif kind == 3:  # a tie at the 16th digit: an expansion of 16 digits ending in 5
            k = rng.randint(1, 23)
            low, high = -(-10 ** 15 // 5 ** k), 10 ** 16 // 5 ** k
            if low >= high:
                continue
            a = rng.randrange(low, high) | 1
            if a >= high or a * 5 ** k >= 10 ** 16:
                continue
            cases.append(encode(negative, *nearest_extended(Fraction(a, 2 ** k))))
        else:  # 16th to 19th digits near 4999… or 5000…, where rounding twice differs from once
            digits = "".join(rng.choice("0123456789") for _ in range(15))
            digits = str(rng.randint(1, 9)) + digits[1:]
            digits += rng.choice(["4999", "5000", "49995", "4998", "500"]) + str(rng.randrange(10 ** 4))
            cases.append(near_decimal(rng, digits, rng.randint(-30, 30)))
    return cases


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("probe")
    parser.add_argument("--cases", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)

    texts = parse_cases(rng, args.cases // 2)
    bits = real_text_cases(rng, args.cases - len(texts))
    requests = ["P " + t for t in texts] + ["R " + b for b in bits]
    expected = [expected_parse(t) for t in texts] + [expected_real_text(b) for b in bits]
    run = subprocess.run([args.probe], input="\n".join(requests) + "\n", capture_output=True,
                         text=True, check=True)
    answers = run.stdout.split("\n")[:-1]
    if len(answers) != len(requests):
        print("the probe gave %d answers to %d requests" % (len(answers), len(requests)))
        return 1
    mismatches = [(r, a, e) for r, a, e in zip(requests, answers, expected) if a != e]
    for request, answer, want in mismatches[:20]:
        print("%s\n  gave     %s\n  expected %s" % (request[:200], answer, want))
    print("%d of %d conversions differ from the exact answer (seed %d)"
          % (len(mismatches), len(requests), args.seed))
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
