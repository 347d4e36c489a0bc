#!/usr/bin/env python3
"""Hair strand pictures: 3 styles x 8 colours, one wet overlay per style, and the cut pieces.

Usage: python3 hair.gen.py OUTDIR
Writes OUTDIR/images/hair/hair<infix><colour>.svg, hair<infix>_wet.svg and the pieces that
fly off under the scissors, OUTDIR/images/particles/hair<colour>1.svg and hair<colour>2.svg.

Every picture of a style shares one silhouette, so a strand can be swapped for
another colour or its wet overlay in place. The lock starts at the top edge and
its tip sits at 87% of the height, where the scissors and the shaver cut. The
code hangs each strand from its anchor (given per style below), so the root of
the lock is centred on the anchor's x.
"""

import math
import os
import sys

# Spray colours, 8-bit RGB; the strands use them as their main tone.
HAIR_COLORS = {
    1: (224, 197, 121),
    2: (184, 143, 99),
    3: (184, 113, 47),
    4: (148, 63, 15),
    5: (64, 8, 0),
    6: (122, 0, 0),
    7: (102, 0, 61),
    8: (26, 26, 26),
}

# infix: (width, height, anchor x, anchor y) in points
STYLES = {
    "_curly": (13, 192, 6.25, 4.5),
    "_loose": (15, 190, 5.5, 5.25),
    "_straight": (17, 205, 5.75, 6.75),
}

TIP_FRACTION = 0.87


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def hexc(c):
    return "#%02x%02x%02x" % c


def tones(rgb):
    """Outline, shadow, base, light and sheen tones of one hair colour."""
    lum = (0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]) / 255
    # Dark colours need a stronger lift to show their shape; light ones a stronger outline.
    lift = 0.25 + 0.4 * (1 - lum)
    white = (255, 255, 255)
    black = (0, 0, 0)
    return {
        "outline": hexc(mix(rgb, black, 0.62 if lum > 0.35 else 0.55)),
        "shadow": hexc(mix(rgb, black, 0.16)),
        "base": hexc(rgb),
        "mid": hexc(mix(rgb, white, lift * 0.45)),
        "light": hexc(mix(rgb, white, lift)),
        "sheen": hexc(mix(rgb, white, lift + 0.3)),
    }


def fmt(v):
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def smooth_path(points, closed=False):
    """Catmull-Rom through the points, written as cubic Beziers."""
    n = len(points)
    if n < 2:
        return ""
    out = ["M%s,%s" % (fmt(points[0][0]), fmt(points[0][1]))]
    rng = range(n) if closed else range(n - 1)
    for i in rng:
        p0 = points[(i - 1) % n] if (closed or i > 0) else points[i]
        p1 = points[i]
        p2 = points[(i + 1) % n]
        p3 = points[(i + 2) % n] if (closed or i + 2 < n) else p2
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        out.append("C%s,%s %s,%s %s,%s" % tuple(fmt(v) for v in (*c1, *c2, *p2)))
    if closed:
        out.append("Z")
    return "".join(out)


class Lock:
    """A lock described by its centre line c(y) and half width w(y), y from 0 to the tip."""

    def __init__(self, width, height, centre, half_width, tip, step=1.0):
        self.width = width
        self.height = height
        self.centre = centre
        self.half = half_width
        self.tip = tip
        self.step = step

    def ys(self, y0=0.0, y1=None):
        y1 = self.tip if y1 is None else y1
        n = max(2, int(math.ceil((y1 - y0) / self.step)))
        return [y0 + (y1 - y0) * i / n for i in range(n + 1)]

    def outline_points(self, left_edge=None, right_edge=None):
        """Closed outline: flat rounded root end, right edge down, round tip, left edge up."""
        left_edge = left_edge or (lambda y: self.centre(y) - self.half(y))
        right_edge = right_edge or (lambda y: self.centre(y) + self.half(y))
        w0 = self.half(0)
        cap = min(w0, 4.4)
        rt = max(self.half(self.tip), 0.5)
        body = self.ys(cap, self.tip - rt)
        right = [(right_edge(y), y) for y in body]
        left = [(left_edge(y), y) for y in reversed(body)]
        c0 = self.centre(cap)
        # A flat root end: where two roots meet at a parting they close without a notch.
        top = [(c0 + w0 * math.cos(math.radians(a)), cap + cap * 0.45 * math.sin(math.radians(a)) - cap * 0.55 + 0.3)
               for a in range(195, 345, 15)]
        ct = self.centre(self.tip - rt)
        tip = [(ct + rt * math.cos(math.radians(a)), self.tip - rt + rt * math.sin(math.radians(a)))
               for a in range(20, 180, 20)]
        return top + right + tip + left

    def ribbon(self, offset, half, y0, y1):
        """Closed thin shape following the centre line at `offset` (fraction of the half width)."""
        ys = self.ys(y0, y1)
        pts_r, pts_l = [], []
        for y in ys:
            t = (y - y0) / (y1 - y0)
            k = math.sin(math.pi * t) ** 0.7
            cx = self.centre(y) + offset * self.half(y)
            hw = half * k * self.half(y) / max(self.half(0), 0.1)
            pts_r.append((cx + hw, y))
            pts_l.append((cx - hw, y))
        return smooth_path(pts_r + list(reversed(pts_l)), closed=True)

    def line(self, offset, y0, y1):
        ys = self.ys(y0, y1)
        return smooth_path([(self.centre(y) + offset * self.half(y), y) for y in ys])


def ease(t):
    t = min(max(t, 0.0), 1.0)
    return t * t * (3 - 2 * t)


def taper(y, tip, top_half, mid_half, end_half, hold):
    """Half width: keeps near the root, then narrows to a soft point."""
    t = y / tip
    if t < hold:
        return top_half + (mid_half - top_half) * (t / hold)
    u = (t - hold) / (1 - hold)
    return mid_half + (end_half - mid_half) * (u ** 1.35)


def straight_lock():
    w, h, ax, ay = STYLES["_straight"]
    tip = round(h * TIP_FRACTION)

    def centre(y):
        # Hangs straight from the root, the last third turns in a little.
        return ax + 0.8 + 2.2 * ease((y - tip * 0.5) / (tip * 0.5)) ** 1.5

    def half(y):
        return taper(y, tip, 5.3, 5.7, 2.0, 0.5)

    return Lock(w, h, centre, half, tip)


def loose_lock():
    w, h, ax, ay = STYLES["_loose"]
    tip = round(h * TIP_FRACTION)
    wave = 80.0

    def amp(y):
        return 0.5 + 2.3 * ease((y - tip * 0.15) / (tip * 0.5))

    def centre(y):
        return ax + 1.6 + amp(y) * math.sin(2 * math.pi * (y - 10) / wave)

    def half(y):
        return taper(y, tip, 4.9, 4.6, 1.3, 0.3)

    return Lock(w, h, centre, half, tip)


def curly_lock():
    w, h, ax, ay = STYLES["_curly"]
    tip = round(h * TIP_FRACTION)

    def centre(y):
        return ax + 0.1 + 0.5 * math.sin(2 * math.pi * y / 120)

    def half(y):
        return taper(y, tip, 4.4, 4.4, 2.6, 0.45)

    return Lock(w, h, centre, half, tip)


CURL_START = 16.0
CURL_PERIOD = 20.0


def curl_bulge(y, phase):
    """Bumps of the ringlet's edge: 0 above the first coil, up to 1 at each coil's side."""
    if y < CURL_START - 6:
        return 0.0
    ramp = ease((y - (CURL_START - 6)) / 10)
    s = math.sin(2 * math.pi * (y - CURL_START) / CURL_PERIOD + phase)
    return ramp * (0.5 + 0.5 * s) ** 1.2


def curly_edges(lock):
    def left(y):
        return lock.centre(y) - lock.half(y) - 1.6 * curl_bulge(y, 0.0)

    def right(y):
        return lock.centre(y) + lock.half(y) + 1.6 * curl_bulge(y, math.pi)

    return left, right


def curl_coils(lock):
    """Front arcs of each coil of the ringlet, from the left edge down to the right edge."""
    arcs = []
    y = CURL_START - CURL_PERIOD * 0.25
    while y + CURL_PERIOD * 0.5 < lock.tip - 3:
        pts = []
        for i in range(13):
            t = i / 12
            yy = y + CURL_PERIOD * 0.5 * t + 3.2 * math.sin(math.pi * t)
            cx = lock.centre(yy)
            hw = lock.half(yy) + 0.9
            pts.append((cx - hw * math.cos(math.pi * t), yy))
        arcs.append(pts)
        y += CURL_PERIOD
    return arcs


def shapes(infix):
    """The silhouette path and the detail paths of one style."""
    if infix == "_straight":
        lock = straight_lock()
        outline = smooth_path(lock.outline_points(), closed=True)
        details = {
            "creases": [lock.line(0.45, 24, lock.tip * 0.8), lock.line(-0.05, 40, lock.tip * 0.9)],
            "sheens": [lock.ribbon(-0.38, 0.9, 5, lock.tip * 0.8), lock.ribbon(0.2, 0.6, 14, lock.tip * 0.6)],
            "glints": [lock.ribbon(-0.38, 0.45, 14, lock.tip * 0.3)],
        }
    elif infix == "_loose":
        lock = loose_lock()
        outline = smooth_path(lock.outline_points(), closed=True)
        details = {
            "creases": [lock.line(0.35, 30, lock.tip * 0.85)],
            "sheens": [lock.ribbon(-0.4, 0.9, 4, lock.tip * 0.8), lock.ribbon(0.15, 0.55, 16, lock.tip * 0.6)],
            "glints": [lock.ribbon(-0.4, 0.45, 12, lock.tip * 0.32)],
        }
    else:
        lock = curly_lock()
        left, right = curly_edges(lock)
        outline = smooth_path(lock.outline_points(left, right), closed=True)
        arcs = curl_coils(lock)
        creases = [smooth_path(a) for a in arcs]
        sheens = []
        for a in arcs:
            # The sheen rides just above each coil's crease.
            up = [(x, y - 3.2) for x, y in a[2:11]]
            sheens.append(smooth_path(up))
        details = {
            "creases": creases,
            "sheens_stroke": sheens,
            "sheens": [lock.ribbon(-0.45, 0.8, 3, CURL_START + 2)],
            "glints": [],
        }
    return lock, outline, details


def root_mask(w, h, ay):
    """Softens the lock's root above the anchor, so that roots blend where strands cross; only a
    little, so that two roots meeting at a parting still close over the scalp."""
    return ('<linearGradient id="rootfade" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="%s">'
            '<stop offset="0" stop-color="#fff" stop-opacity="0.7"/>'
            '<stop offset="0.35" stop-color="#fff" stop-opacity="0.9"/><stop offset="1" stop-color="#fff"/>'
            '</linearGradient><mask id="root" maskUnits="userSpaceOnUse" x="0" y="0" width="%d" height="%d">'
            '<rect width="%d" height="%d" fill="url(#rootfade)"/></mask>' % (fmt(ay + 2.5), w, h, w, h))


def strand_svg(infix, rgb):
    w, h, ax, ay = STYLES[infix]
    lock, outline, d = shapes(infix)
    t = tones(rgb)
    curly = infix == "_curly"
    out = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (w, h, w, h),
        "<defs>",
        '<linearGradient id="g" gradientUnits="userSpaceOnUse" x1="%s" y1="0" x2="%s" y2="0">'
        % (fmt(ax - 5), fmt(ax + 7.5)),
        '<stop offset="0" stop-color="%s"/>' % t["shadow"],
        '<stop offset="0.25" stop-color="%s"/>' % t["base"],
        '<stop offset="0.4" stop-color="%s"/>' % t["mid"],
        '<stop offset="0.7" stop-color="%s"/>' % t["base"],
        '<stop offset="1" stop-color="%s"/>' % t["shadow"],
        "</linearGradient>",
        '<linearGradient id="fade" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="%d">' % lock.tip,
        '<stop offset="0" stop-color="#000" stop-opacity="0.12"/>',
        '<stop offset="0.12" stop-color="#000" stop-opacity="0"/>',
        '<stop offset="0.75" stop-color="#000" stop-opacity="0"/>',
        '<stop offset="1" stop-color="#000" stop-opacity="0.16"/>',
        "</linearGradient>",
        '<clipPath id="c"><path d="%s"/></clipPath>' % outline,
        root_mask(w, h, ay),
        "</defs>",
        '<g mask="url(#root)">',
        '<path d="%s" fill="url(#g)"/>' % outline,
        '<g clip-path="url(#c)">',
        '<path d="%s" fill="url(#fade)"/>' % outline,
    ]
    for p in d["creases"]:
        out.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" opacity="%s"/>'
                   % (p, t["outline"], "0.85" if curly else "0.55", "0.75" if curly else "0.35"))
    for p in d.get("sheens_stroke", []):
        out.append('<path d="%s" fill="none" stroke="%s" stroke-width="1.3" stroke-linecap="round" opacity="0.85"/>'
                   % (p, t["light"]))
    for p in d["sheens"]:
        out.append('<path d="%s" fill="%s" opacity="0.6"/>' % (p, t["light"]))
    for p in d["glints"]:
        out.append('<path d="%s" fill="%s" opacity="0.7"/>' % (p, t["sheen"]))
    out.append("</g>")
    out.append('<path d="%s" fill="none" stroke="%s" stroke-width="0.7" stroke-linejoin="round"/>'
               % (outline, t["outline"]))
    out.append("</g>")
    out.append("</svg>")
    return "\n".join(out) + "\n"


def wet_svg(infix):
    """Wet hair: a touch darker, with sharp glossy highlights and drops; the game fades it in over
    the strand up to a maximum alpha per colour. No pale veil, so dark hair stays dark."""
    w, h, ax, ay = STYLES[infix]
    lock, outline, d = shapes(infix)
    if infix == "_curly":
        streaks = [lock.ribbon(-0.45, 0.35, 3, CURL_START)]
    else:
        streaks = [lock.ribbon(-0.42, 0.32, 6, lock.tip * 0.62), lock.ribbon(0.28, 0.22, 26, lock.tip * 0.78),
                   lock.ribbon(-0.1, 0.16, lock.tip * 0.55, lock.tip * 0.9)]
    out = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (w, h, w, h),
        "<defs>",
        '<clipPath id="c"><path d="%s"/></clipPath>' % outline,
        root_mask(w, h, ay),
        "</defs>",
        '<g mask="url(#root)">',
        '<path d="%s" fill="#1a0f14" opacity="0.45"/>' % outline,
        '<g clip-path="url(#c)">',
    ]
    for p in d.get("sheens_stroke", []):
        out.append('<path d="%s" fill="none" stroke="#ffffff" stroke-width="1" stroke-linecap="round"/>' % p)
    for p in streaks:
        out.append('<path d="%s" fill="#ffffff"/>' % p)
    # a few glossy drops along the lock
    for i in range(1, 6):
        y = lock.tip * (0.14 + 0.15 * i)
        x = lock.centre(y) + lock.half(y) * (0.35 if i % 2 else -0.3)
        r = min(1.1, lock.half(y) * 0.4)
        out.append('<circle cx="%s" cy="%s" r="%s" fill="#ffffff"/>' % (fmt(x), fmt(y), fmt(r)))
    out.append("</g>")
    out.append("</g>")
    out.append("</svg>")
    return "\n".join(out) + "\n"


PIECE_SIZE = (8, 17)


def piece_svg(kind, rgb):
    """A snipped bit of hair in the strand's colours: 1 a slightly bent lock end, 2 a wavy one."""
    w, h = PIECE_SIZE
    t = tones(rgb)
    n = 24
    pts_r, pts_l, mid = [], [], []
    for i in range(n + 1):
        u = i / n
        y = 1.2 + (h - 2.4) * u
        if kind == 1:
            cx = 3.4 + 2.2 * u * u
        else:
            cx = 4.0 + 1.6 * math.sin(2 * math.pi * (u * 1.25 + 0.1))
        hw = 2.1 * math.sin(math.pi * (0.06 + 0.88 * u)) ** 0.6
        pts_r.append((cx + hw, y))
        pts_l.append((cx - hw, y))
        mid.append((cx - hw * 0.35, y))
    outline = smooth_path(pts_r + list(reversed(pts_l)), closed=True)
    sheen = smooth_path(mid[4:n - 5])
    return "\n".join([
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (w, h, w, h),
        '<path d="%s" fill="%s" stroke="%s" stroke-width="0.8" stroke-linejoin="round"/>'
        % (outline, t["base"], t["outline"]),
        '<path d="%s" fill="none" stroke="%s" stroke-width="0.9" stroke-linecap="round" opacity="0.8"/>'
        % (sheen, t["light"]),
        "</svg>",
    ]) + "\n"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: hair.gen.py OUTDIR\n")
        return 2
    base = os.path.join(argv[1], "images", "hair")
    for infix in STYLES:
        for c, rgb in HAIR_COLORS.items():
            write(os.path.join(base, "hair%s%d.svg" % (infix, c)), strand_svg(infix, rgb))
        write(os.path.join(base, "hair%s_wet.svg" % infix), wet_svg(infix))
    for c, rgb in HAIR_COLORS.items():
        for kind in (1, 2):
            write(os.path.join(argv[1], "images", "particles", "hair%d%d.svg" % (c, kind)), piece_svg(kind, rgb))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
