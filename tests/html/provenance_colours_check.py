"""The page's provenance colours: every two differ clearly to the eye (a CIEDE2000 difference of
at least 10 between their backgrounds), and each keeps its own letter for those who cannot tell
colours apart. The colours are read from a page tobrix-run writes.

    provenance_colours_check.py TOBRIX_RUN CASE
"""

import itertools
import math
import re
import subprocess
import sys

MIN_DIFFERENCE = 10


def srgb_to_lab(hexs):
    """CIE L*a*b* (D65) of a #rrggbb sRGB colour."""
    r, g, b = (int(hexs[i:i+2], 16) / 255 for i in (1, 3, 5))
    def lin(c): return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = lin(r), lin(g), lin(b)
    x = (0.4124564*r + 0.3575761*g + 0.1804375*b) / 0.95047
    y = (0.2126729*r + 0.7151522*g + 0.0721750*b)
    z = (0.0193339*r + 0.1191920*g + 0.9503041*b) / 1.08883
    def f(t): return t ** (1/3) if t > 216/24389 else (24389/27*t + 16) / 116
    fx, fy, fz = f(x), f(y), f(z)
    return 116*fy - 16, 500*(fx - fy), 200*(fy - fz)
def ciede2000(lab1, lab2):
    """The CIEDE2000 colour difference (kL = kC = kH = 1)."""
    L1, a1, b1 = lab1; L2, a2, b2 = lab2
    C1, C2 = math.hypot(a1, b1), math.hypot(a2, b2)
    Cm = (C1 + C2) / 2
    G = 0.5 * (1 - math.sqrt(Cm**7 / (Cm**7 + 25**7)))
    a1p, a2p = (1 + G) * a1, (1 + G) * a2
    C1p, C2p = math.hypot(a1p, b1), math.hypot(a2p, b2)
    h1p = math.degrees(math.atan2(b1, a1p)) % 360 if C1p else 0
    h2p = math.degrees(math.atan2(b2, a2p)) % 360 if C2p else 0
    dLp, dCp = L2 - L1, C2p - C1p
    if C1p * C2p == 0: dhp = 0
    elif abs(h2p - h1p) <= 180: dhp = h2p - h1p
    elif h2p - h1p > 180: dhp = h2p - h1p - 360
    else: dhp = h2p - h1p + 360
    dHp = 2 * math.sqrt(C1p * C2p) * math.sin(math.radians(dhp / 2))
    Lmp, Cmp = (L1 + L2) / 2, (C1p + C2p) / 2
    if C1p * C2p == 0: hmp = h1p + h2p
    elif abs(h1p - h2p) <= 180: hmp = (h1p + h2p) / 2
    elif h1p + h2p < 360: hmp = (h1p + h2p + 360) / 2
    else: hmp = (h1p + h2p - 360) / 2
    T = (1 - 0.17*math.cos(math.radians(hmp - 30)) + 0.24*math.cos(math.radians(2*hmp))
         + 0.32*math.cos(math.radians(3*hmp + 6)) - 0.20*math.cos(math.radians(4*hmp - 63)))
    dtheta = 30 * math.exp(-((hmp - 275) / 25) ** 2)
    Rc = 2 * math.sqrt(Cmp**7 / (Cmp**7 + 25**7))
    Sl = 1 + 0.015 * (Lmp - 50)**2 / math.sqrt(20 + (Lmp - 50)**2)
    Sc, Sh = 1 + 0.045 * Cmp, 1 + 0.015 * Cmp * T
    Rt = -math.sin(math.radians(2 * dtheta)) * Rc
    return math.sqrt((dLp/Sl)**2 + (dCp/Sc)**2 + (dHp/Sh)**2 + Rt * (dCp/Sc) * (dHp/Sh))

# Pairs from Sharma, Wu and Dalal's test data for CIEDE2000, with their published differences.
REFERENCE_PAIRS = [
    ((50, 2.6772, -79.7751), (50, 0, -82.7485), 2.0425),
    ((50, -1.3802, -84.2814), (50, 0, -82.7485), 1.0000),
    ((50, 2.5, 0), (73, 25, -18), 27.1492),
    ((50, 2.5, 0), (50, 3.1736, 0.5854), 1.0000),
    ((60.2574, -34.0099, 36.2677), (60.4626, -34.1751, 39.4387), 1.2644),
    ((90.8027, -2.0831, 1.4410), (91.1528, -1.6435, 0.0447), 1.4441),
    ((2.0776, 0.0795, -1.1350), (0.9033, -0.0636, -0.5514), 0.9082),
]


def main(tobrix_run, case):
    for lab1, lab2, want in REFERENCE_PAIRS:
        got = ciede2000(lab1, lab2)
        assert abs(got - want) < 5e-5, (lab1, lab2, got, want)
    page = subprocess.run([tobrix_run, "--html", "-", case], capture_output=True, text=True,
                          check=True).stdout
    colours = dict(re.findall(r"\.p-([a-z_]+)\{background:(#[0-9a-f]{6})\}", page))
    letters = dict(re.findall(r'\.p-([a-z_]+)::after\{content:"([A-Z])"\}', page))
    assert len(colours) == 10 and set(letters) == set(colours), (colours, letters)
    assert len(set(letters.values())) == len(letters), letters
    labs = {name: srgb_to_lab(hexs) for name, hexs in colours.items()}
    close = [(a, b, round(ciede2000(labs[a], labs[b]), 1))
             for a, b in itertools.combinations(sorted(colours), 2)
             if ciede2000(labs[a], labs[b]) < MIN_DIFFERENCE]
    if close:
        sys.exit(f"provenance colours too close (CIEDE2000 < {MIN_DIFFERENCE}): {close}")
    smallest = min(ciede2000(labs[a], labs[b]) for a, b in itertools.combinations(colours, 2))
    print(f"{len(colours)} provenance colours, smallest CIEDE2000 difference {smallest:.1f}")


if __name__ == "__main__":
    main(*sys.argv[1:])
