#!/usr/bin/env python3
"""Writes the SVG sources of the four salon characters into assets/images/characters/.

Usage: python3 tools/character_art.py [ASSETS_DIR]

Each character has four faces, a closed-eyes picture, eye whites, a pupil and a
body. The faces share one outline and have transparent eye openings over the
eye whites; the crown follows the scalp points the hair layouts anchor strands
on. The SVGs are committed; run this again after changing the drawing here.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import character_geometry as geo  # noqa: E402


# ---------------------------------------------------------------- helpers

def fmt(v):
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def rgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def hexc(c):
    return "#%02x%02x%02x" % c


def shade(h, t):
    return hexc(mix(rgb(h), (0, 0, 0), t))


def tint(h, t):
    return hexc(mix(rgb(h), (255, 255, 255), t))


def blend(h1, h2, t):
    return hexc(mix(rgb(h1), rgb(h2), t))


def smooth(points, closed=True, tension=1.0):
    """Catmull-Rom curve through the points as cubic Beziers."""
    n = len(points)
    out = ["M%s,%s" % (fmt(points[0][0]), fmt(points[0][1]))]
    rng = range(n) if closed else range(n - 1)
    k = tension / 6
    for i in rng:
        p0 = points[(i - 1) % n] if (closed or i > 0) else points[i]
        p1 = points[i]
        p2 = points[(i + 1) % n]
        p3 = points[(i + 2) % n] if (closed or i + 2 < n) else p2
        c1 = (p1[0] + (p2[0] - p0[0]) * k, p1[1] + (p2[1] - p0[1]) * k)
        c2 = (p2[0] - (p3[0] - p1[0]) * k, p2[1] - (p3[1] - p1[1]) * k)
        out.append("C%s,%s %s,%s %s,%s" % tuple(fmt(v) for v in (*c1, *c2, *p2)))
    if closed:
        out.append("Z")
    return "".join(out)


def poly(points, closed=True):
    s = "M" + " L".join("%s,%s" % (fmt(x), fmt(y)) for x, y in points)
    return s + ("Z" if closed else "")


def ellipse_pts(cx, cy, rx, ry, a0=0.0, a1=360.0, n=32):
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


def svg_doc(w, h, body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">\n'
            '<defs>%s</defs>\n%s\n</svg>\n' % (fmt(w), fmt(h), fmt(w), fmt(h), defs, body))


def path(d, fill="none", stroke=None, sw=None, extra=""):
    s = '<path d="%s" fill="%s"' % (d, fill)
    if stroke:
        s += ' stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"' % (stroke, fmt(sw))
    return s + extra + "/>"


def limb(points, colour, outline, width, ow=1.6):
    """A rounded limb or sleeve: a thick stroke drawn over a slightly thicker outline."""
    d = smooth(points, closed=False)
    return (path(d, stroke=outline, sw=width + 2 * ow) + path(d, stroke=colour, sw=width))


# ---------------------------------------------------------------- the characters

OUTLINE_DARK = "#5b3a4e"

CHARS = {
    1: {
        "skin": "#ffdcc2", "cheek": "#ff8c8c", "brow": "#8a4a1c", "iris": "#3f9a4a", "lashes": True,
        "freckles": True,
        "lower": [(101.5, 35), (103.5, 46), (104.6, 58), (105.2, 72), (104.6, 86), (101.5, 99), (95.5, 110),
                  (86, 119.5), (72.5, 126.5), (56, 129)],
        "ear": (104, 77, 6, 10), "neck": 15, "nose": "button", "mouth_y": 101,
    },
    2: {
        "skin": "#eab28a", "cheek": "#f0787e", "brow": "#3a1208", "iris": "#7a4a22", "lashes": True,
        "freckles": False,
        "lower": [(97, 34), (99, 45), (100.2, 58), (100.6, 72), (99.6, 87), (96.5, 101), (91, 113.5), (82, 124),
                  (68.5, 131), (53.5, 133)],
        "ear": (99.5, 79, 5.2, 9.5), "neck": 13.5, "nose": "small", "mouth_y": 104,
    },
    3: {
        "skin": "#9c603d", "cheek": "#d8565a", "brow": "#1c1210", "iris": "#4a2a16", "lashes": False,
        "freckles": False, "lid": "#2e1a22",
        "lower": [(100.5, 35), (103, 47), (104.6, 60), (105.4, 74), (104.6, 88), (101.5, 100), (95, 111),
                  (84.5, 120), (70, 125.5), (54.5, 127)],
        "ear": (102.5, 80, 5.2, 10), "neck": 15.5, "nose": "wide", "mouth_y": 101,
    },
    4: {
        "skin": "#f6d0a6", "cheek": "#f59a86", "brow": "#3a1208", "iris": "#3d7cc9", "lashes": False,
        "freckles": False,
        "lower": [(102.5, 36), (104.5, 48), (105.6, 60), (106, 75), (105.4, 90), (103, 104), (98.5, 117),
                  (90, 127.5), (75, 134.5), (57.5, 136.5)],
        "ear": (105.5, 80, 7, 11), "neck": 16.5, "nose": "long", "mouth_y": 107,
    },
}

EXPRESSIONS = ("normal", "happy", "sad", "surprise")


# Angles (degrees, y down) where the sad upper lid meets the opening, for the viewer's right eye.
SAD_OUTER, SAD_INNER = -18, 236


def sad_lid(p_in, p_out, n=8):
    """The sad upper lid from the inner corner down to the outer one, bowed up a little."""
    return [(p_in[0] + (p_out[0] - p_in[0]) * t, p_in[1] + (p_out[1] - p_in[1]) * t - 1.2 * math.sin(math.pi * t))
            for t in [i / n for i in range(n + 1)]]


class Head:
    """Geometry of one character's head picture, in the picture's own coordinates."""

    def __init__(self, cid):
        self.cid = cid
        self.c = CHARS[cid]
        d = geo.CHARACTERS[cid]
        self.w, self.h, self.hy = d["head"]
        self.cx = self.w / 2
        self.top = self.hy - self.h  # character y of the picture's top edge
        ew, eh, ey = d["white"]
        self.white_box = (self.cx - ew / 2, ey - self.top - eh / 2, ew, eh)
        ex, eyy = d["eyes"]
        self.eye_y = eyy - self.top
        self.eyes = [(self.cx - ex, self.eye_y), (self.cx + ex, self.eye_y)]
        # Eye openings sit inside the whites with half a point to spare.
        bx, by, bw, bh = self.white_box
        self.hole_r = (10.0, 8.5)
        lo = by + self.hole_r[1] + 0.6
        hi = by + bh - self.hole_r[1] - 0.6
        self.hole_y = min(max(self.eye_y, lo), hi)
        self.skin = self.c["skin"]
        self.lid = self.c.get("lid", OUTLINE_DARK)
        self.outline = blend(self.skin, OUTLINE_DARK, 0.72)
        self.skin_shade = blend(self.skin, "#a0402a", 0.18)
        self.skin_light = tint(self.skin, 0.25)
        # The blink picture is centred on its own point, which may sit half a point off the head's.
        self.blink_shift = (self.top + self.h / 2) - d["blink_y"]

    def crown_points(self):
        lay = geo.LAYOUTS[geo.CHARACTERS[self.cid]["layout"]]
        xs = [lay["L"]] + geo.CROWN_X[1:]
        right = [(self.cx + x, self.h + d - 0.2) for x, d in zip(xs, lay["d"])]
        right.reverse()  # from the top middle to the temple
        return right

    def outline_points(self):
        right = self.crown_points()[1:] + self.c["lower"][:-1]
        left = [(2 * self.cx - x, y) for x, y in reversed(right)]
        top = (self.cx, self.crown_points()[0][1])
        bottom = self.c["lower"][-1]
        return [top] + right + [bottom] + left

    def outline_path(self):
        return smooth(self.outline_points())

    # --- eye openings, in picture coordinates; side -1 is the viewer's left eye

    def opening_radii(self, expr):
        """The opening's half width and height; wide-eyed surprise opens as far as the whites allow."""
        rx, ry = self.hole_r
        if expr != "surprise":
            return rx, ry
        bx, by, bw, bh = self.white_box
        return rx + 0.6, min(ry + 0.7, self.hole_y - by - 0.4, by + bh - self.hole_y - 0.4)

    def eye_lines(self, expr):
        """The opening, its upper lid line (inner corner to outer) and its lower lid line.

        Drawn for the viewer's right eye about its centre; `placed` mirrors them for the left eye."""
        rx, ry = self.opening_radii(expr)
        if expr == "happy":
            # Cheeks push the lower lid up: an upper arc over a lower edge that bulges upward.
            y0 = 1.5
            a = math.degrees(math.asin(y0 / ry))
            x1 = rx * math.cos(math.radians(a))
            low = [(x1 * (1 - 2 * i / 12), y0 - 3.2 * math.sin(math.pi * i / 12)) for i in range(13)]
            hole = ellipse_pts(0, 0, rx, ry, 180 - a, 360 + a, n=30) + low[1:-1]
            upper = ellipse_pts(0, 0, rx + 0.3, ry, 360 + a + 6, 180 - a - 6, n=24)
            return hole, upper, low
        lower = ellipse_pts(0, 0, rx, ry, 25, 155, n=14) if expr == "surprise" else \
            ellipse_pts(0, 0, rx, ry, 30, 150, n=14)
        if expr == "sad":
            # The upper lid droops toward the outer corner; the opening runs from there round the bottom.
            arc = ellipse_pts(0, 0, rx, ry, SAD_OUTER, SAD_INNER, n=34)
            inner = ellipse_pts(0, 0, rx, ry, SAD_INNER, SAD_INNER - 30, n=3)
            outer = ellipse_pts(0, 0, rx, ry, SAD_OUTER, SAD_OUTER + 12, n=2)
            upper = list(reversed(inner)) + sad_lid(inner[0], outer[0])[1:] + outer[1:]
            return arc + sad_lid(arc[-1], arc[0])[1:-1], upper, lower
        hole = ellipse_pts(0, 0, rx, ry, n=40)
        upper = ellipse_pts(0, 0, rx, ry, 10 if expr == "surprise" else 15, -170 if expr == "surprise" else -195,
                            n=24)
        return hole, upper, lower

    def placed(self, pts, side):
        ex = self.eyes[0 if side < 0 else 1][0]
        return [(ex + side * x, self.hole_y + y) for x, y in pts]

    def hole(self, expr, side):
        return self.placed(self.eye_lines(expr)[0], side)

    def upper_lid(self, expr, side):
        return self.placed(self.eye_lines(expr)[1], side)

    def lower_lid(self, expr, side):
        return self.placed(self.eye_lines(expr)[2], side)


def face_gradient(hd, gid="skin"):
    return ('<radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s" fx="%s" fy="%s">'
            '<stop offset="0" stop-color="%s"/><stop offset="0.55" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></radialGradient>'
            % (gid, fmt(hd.cx), fmt(hd.eye_y - 2), fmt(hd.w * 0.62), fmt(hd.cx - 8), fmt(hd.eye_y - 16),
               hd.skin_light, hd.skin, hd.skin_shade))


def brows(hd, expr):
    out = []
    for side in (-1, 1):
        ex = hd.eyes[0 if side < 0 else 1][0]
        y = hd.hole_y
        # points for the right eye: inner end (toward the nose) first
        shapes = {
            "normal": [(-7, -13.5), (0, -16.2), (8, -14.6)],
            "happy": [(-7, -15.5), (0, -18.8), (8, -17)],
            "sad": [(-7, -18), (0, -15.8), (8, -12.6)],
            "surprise": [(-7, -18.5), (0, -21.6), (8, -19.8)],
        }[expr]
        pts = [(ex + side * x, y + yy) for x, yy in shapes]
        out.append(path(smooth(pts, closed=False), stroke=hd.c["brow"], sw=3.2))
    return "".join(out)


def mouth(hd, expr):
    mx, my = hd.cx, hd.c["mouth_y"]
    line = blend(hd.outline, "#6a1020", 0.35)
    if expr == "normal":
        d = smooth([(mx - 10, my - 1.5), (mx - 4.5, my + 3.2), (mx + 4.5, my + 3.2), (mx + 10, my - 1.5)], closed=False)
        return path(d, stroke=line, sw=2.4)
    if expr == "happy":
        outline = [(mx - 13, my - 3), (mx, my - 1.8), (mx + 13, my - 3), (mx + 10.5, my + 5.5), (mx + 5, my + 11),
                   (mx, my + 12.3), (mx - 5, my + 11), (mx - 10.5, my + 5.5)]
        d = smooth(outline)
        teeth = smooth([(mx - 11, my - 2.2), (mx, my - 1.2), (mx + 11, my - 2.2), (mx + 9.6, my + 1.6),
                        (mx, my + 2.6), (mx - 9.6, my + 1.6)])
        tongue = smooth([(mx - 7, my + 9), (mx - 3, my + 5.6), (mx + 3, my + 5.6), (mx + 7, my + 9), (mx, my + 12.2)])
        return ('<clipPath id="mouth"><path d="%s"/></clipPath>' % d +
                path(d, fill="#8c2330") +
                '<g clip-path="url(#mouth)">' + path(tongue, fill="#ff7f8e") + path(teeth, fill="#ffffff") + "</g>" +
                path(d, stroke=line, sw=2.1))
    if expr == "sad":
        d = smooth([(mx - 8.5, my + 4), (mx - 3.5, my + 0.4), (mx + 3.5, my + 0.4), (mx + 8.5, my + 4)], closed=False)
        return path(d, stroke=line, sw=2.4)
    # surprise
    d = smooth(ellipse_pts(mx, my + 3, 5.4, 6.6, n=12)[:-1])
    tongue = smooth(ellipse_pts(mx, my + 8.5, 3.8, 2.6, n=10)[:-1])
    return ('<clipPath id="mouth"><path d="%s"/></clipPath>' % d + path(d, fill="#8c2330") +
            '<g clip-path="url(#mouth)">' + path(tongue, fill="#ff7f8e") + "</g>" + path(d, stroke=line, sw=2.1))


def nose(hd):
    x, y = hd.cx, hd.eye_y + 19
    col = blend(hd.skin, "#7a3020", 0.42)
    kind = hd.c["nose"]
    if kind == "wide":
        return (path(smooth([(x - 6.5, y - 1), (x - 4, y + 2.6), (x, y + 3.4), (x + 4, y + 2.6), (x + 6.5, y - 1)],
                            closed=False), stroke=col, sw=1.8) +
                '<ellipse cx="%s" cy="%s" rx="3.2" ry="1.8" fill="%s" opacity="0.55"/>' % (fmt(x - 1.5), fmt(y - 3.5),
                                                                                          tint(hd.skin, 0.35)))
    if kind == "long":
        return (path(smooth([(x + 1.2, y - 9), (x + 3, y - 1), (x + 1.8, y + 2), (x - 2.4, y + 2.2)], closed=False),
                     stroke=col, sw=1.7))
    if kind == "small":
        return path(smooth([(x - 3, y), (x, y + 2.2), (x + 3, y)], closed=False), stroke=col, sw=1.6)
    return (path(smooth([(x - 4, y - 1), (x, y + 2.4), (x + 4, y - 1)], closed=False), stroke=col, sw=1.8) +
            '<ellipse cx="%s" cy="%s" rx="2.2" ry="1.4" fill="%s" opacity="0.7"/>' % (fmt(x - 1), fmt(y - 2.5),
                                                                                     tint(hd.skin, 0.5)))


def cheeks(hd):
    out = []
    for side in (-1, 1):
        ex = hd.eyes[0 if side < 0 else 1][0]
        out.append('<ellipse cx="%s" cy="%s" rx="8.5" ry="5" fill="%s" opacity="0.4"/>'
                   % (fmt(ex + side * 4), fmt(hd.hole_y + 18.5), hd.c["cheek"]))
    if hd.c["freckles"]:
        col = blend(hd.skin, "#a0522d", 0.55)
        for side in (-1, 1):
            ex = hd.eyes[0 if side < 0 else 1][0]
            for fx, fy in ((-3, 15.5), (1.5, 17.5), (-1, 20), (4.5, 15)):
                out.append('<circle cx="%s" cy="%s" r="0.95" fill="%s" opacity="0.8"/>'
                           % (fmt(ex - side * 2 + side * fx), fmt(hd.hole_y + fy), col))
    return "".join(out)


def lashes(hd, expr, side, lid):
    """Two little lashes flicking up and out at the outer corner of an upper lid line."""
    if not hd.c["lashes"]:
        return ""
    ex = hd.eyes[0 if side < 0 else 1][0]
    i = max(range(len(lid)), key=lambda k: side * (lid[k][0] - ex))
    outer = lid[i]
    # the next lid point about 3 points along the line, toward the inner corner
    step = -1 if i == len(lid) - 1 or (i > 0 and side * (lid[i - 1][0] - ex) > side * (lid[i + 1][0] - ex)) else 1
    j = i
    while 0 <= j + step < len(lid) and math.dist(lid[j], outer) < 3.2:
        j += step
    second = lid[j]
    out = []
    for base, (dx, dy) in ((outer, (3.0, -2.2)), (second, (2.2, -3.0))):
        tip = (base[0] + side * dx, base[1] + dy)
        out.append(path(smooth([base, ((base[0] + tip[0]) / 2 + side * 0.2, (base[1] + tip[1]) / 2 + 0.5), tip],
                               closed=False), stroke=OUTLINE_DARK, sw=1.4))
    return "".join(out)


def head_svg(hd, expr):
    outline = hd.outline_path()
    ex, ey, erx, ery = hd.c["ear"]
    ears = ""
    for side in (-1, 1):
        cx = ex if side > 0 else 2 * hd.cx - ex
        ears += ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" stroke="%s" stroke-width="1.8"/>'
                 % (fmt(cx), fmt(ey), fmt(erx), fmt(ery), hd.skin, hd.outline))
        ears += path(smooth([(cx - side * 0.5, ey - ery * 0.5), (cx + side * erx * 0.35, ey - ery * 0.1),
                             (cx + side * erx * 0.1, ey + ery * 0.45)], closed=False),
                     stroke=hd.skin_shade, sw=1.6)
    nw = hd.c["neck"]
    chin = hd.c["lower"][-1][1]
    neck_d = poly([(hd.cx - nw, chin - 22), (hd.cx + nw, chin - 22), (hd.cx + nw, hd.h + 1),
                   (hd.cx - nw, hd.h + 1)])
    neck = (path(neck_d, fill=hd.skin) +
            path(poly([(hd.cx - nw, chin - 22), (hd.cx - nw, hd.h + 1)], closed=False), stroke=hd.outline, sw=1.8) +
            path(poly([(hd.cx + nw, chin - 22), (hd.cx + nw, hd.h + 1)], closed=False), stroke=hd.outline, sw=1.8) +
            '<ellipse cx="%s" cy="%s" rx="%s" ry="6" fill="%s" opacity="0.55"/>'
            % (fmt(hd.cx), fmt(chin + 1), fmt(nw + 2), hd.skin_shade))
    holes = "".join(path(smooth(hd.hole(expr, s)[:-1]), fill="#000") for s in (-1, 1))
    w, h = fmt(hd.w), fmt(hd.h)
    defs = (face_gradient(hd) +
            '<mask id="holes" maskUnits="userSpaceOnUse" x="0" y="0" width="%s" height="%s">'
            '<rect width="%s" height="%s" fill="#fff"/>%s</mask>' % (w, h, w, h, holes) +
            '<clipPath id="face"><path d="%s"/></clipPath>' % outline)
    hl = ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#ffffff" opacity="0.16"/>'
          % (fmt(hd.cx - 18), fmt(hd.eye_y - 30), fmt(11), fmt(6)))
    jaw = ('<g clip-path="url(#face)"><path d="%s" fill="none" stroke="%s" stroke-width="7" opacity="0.22"/></g>'
           % (smooth([(x, y) for x, y in hd.outline_points() if y > hd.eye_y + 20], closed=False), hd.skin_shade))
    face = (neck + ears + path(outline, fill="url(#skin)") + jaw + hl + cheeks(hd) + nose(hd) +
            path(outline, stroke=hd.outline, sw=2.2))
    lids = ""
    for side in (-1, 1):
        up = hd.upper_lid(expr, side)
        lids += path(smooth(up, closed=False), stroke=hd.lid, sw=2.2)
        lids += lashes(hd, expr, side, up)
        lids += path(smooth(hd.lower_lid(expr, side), closed=False), stroke=hd.outline, sw=1.0, extra=' opacity="0.7"')
    body = '<g mask="url(#holes)">%s</g>%s%s%s' % (face, lids, brows(hd, expr), mouth(hd, expr))
    return svg_doc(hd.w, hd.h, body, defs)


def blink_svg(hd):
    """Closed lids over the openings of every face; transparent elsewhere."""
    parts = []
    for side in (-1, 1):
        ex = hd.eyes[0 if side < 0 else 1][0]
        cy = hd.hole_y
        parts.append('<ellipse cx="%s" cy="%s" rx="11.6" ry="10.6" fill="url(#skin)"/>' % (fmt(ex), fmt(cy)))
        lid = [(ex + side * x, cy + y) for x, y in
               [(-9.6, -0.6), (-6, 2.4), (0, 3.8), (6, 2.4), (9.6, -0.6)]]
        lid_shadow = smooth([(ex - 10, cy - 1.2), (ex, cy - 7.5), (ex + 10, cy - 1.2), (ex, cy + 2)])
        parts.append('<path d="%s" fill="%s" opacity="0.35"/>' % (lid_shadow, hd.skin_shade))
        parts.append(path(smooth(lid, closed=False), stroke=hd.lid, sw=2.2))
        if hd.c["lashes"]:
            for k, (x, y) in enumerate(((8.6, 0.6), (6, 2.4))):
                base = (ex + side * x, cy + y)
                tip = (base[0] + side * (2.6 - k * 0.6), base[1] + 2.8 + k * 0.4)
                parts.append(path(poly([base, tip], closed=False), stroke=OUTLINE_DARK, sw=1.4))
    body = '<g transform="translate(0,%s)">%s</g>' % (fmt(hd.blink_shift), "".join(parts))
    return svg_doc(hd.w, hd.h, body, face_gradient(hd))


def eyes_bg_svg(hd):
    bx, by, bw, bh = hd.white_box
    out = []
    for side in (-1, 1):
        ex = hd.eyes[0 if side < 0 else 1][0] - bx
        cy = hd.hole_y - by
        rx = min(hd.hole_r[0] + 1.8, ex, bw - ex)
        ry = min(hd.hole_r[1] + 1.2, cy, bh - cy)
        out.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="url(#w)"/>' % (fmt(ex), fmt(cy), fmt(rx), fmt(ry)))
    defs = ('<linearGradient id="w" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#dfe4f2"/>'
            '<stop offset="0.35" stop-color="#ffffff"/><stop offset="1" stop-color="#f4f6fb"/></linearGradient>')
    return svg_doc(bw, bh, "".join(out), defs)


def eye_svg(hd):
    s = geo.CHARACTERS[hd.cid]["pupil"]
    r = s / 2
    iris = hd.c["iris"]
    defs = ('<radialGradient id="i" cx="0.5" cy="0.55" r="0.5"><stop offset="0" stop-color="%s"/>'
            '<stop offset="0.7" stop-color="%s"/><stop offset="1" stop-color="%s"/></radialGradient>'
            % (tint(iris, 0.35), iris, shade(iris, 0.45)))
    body = ('<circle cx="%s" cy="%s" r="%s" fill="url(#i)"/>' % (fmt(r), fmt(r), fmt(r - 0.2)) +
            '<circle cx="%s" cy="%s" r="%s" fill="#1a0f0c"/>' % (fmt(r), fmt(r + 0.2), fmt(r * 0.5)) +
            '<circle cx="%s" cy="%s" r="%s" fill="#ffffff"/>' % (fmt(r - r * 0.32), fmt(r - r * 0.34), fmt(r * 0.3)) +
            '<circle cx="%s" cy="%s" r="%s" fill="#ffffff" opacity="0.85"/>' % (fmt(r + r * 0.38), fmt(r + r * 0.36),
                                                                               fmt(r * 0.14)))
    return svg_doc(s, s, body, defs)


# ---------------------------------------------------------------- bodies

BODIES = {
    1: {"shirt": "#34c3b5", "trim": "#ffffff", "bottom": "#ffcf3f", "bottom_kind": "skirt", "socks": "#ffffff",
        "shoes": "#ef4b5f", "sleeve": "short", "motif": "star", "motif_col": "#ffe066", "shoulder": 56, "arm_out": 0,
        "collar": "vee"},
    2: {"shirt": "#ff8ab8", "trim": "#ffffff", "bottom": "#ff8ab8", "bottom_kind": "dress", "socks": "#9a6ee0",
        "shoes": "#ffffff", "sleeve": "puff", "motif": "heart", "motif_col": "#ffffff", "shoulder": 52, "arm_out": 0,
        "collar": "round"},
    3: {"shirt": "#ff9a2e", "trim": "#ffd84a", "bottom": "#3f7fd6", "bottom_kind": "shorts", "socks": "#ffffff",
        "shoes": "#4cc35a", "sleeve": "short", "motif": "stripes", "motif_col": "#ffd84a", "shoulder": 58,
        "arm_out": 2, "collar": "vee"},
    4: {"shirt": "#3b82e0", "trim": "#f3f6ff", "bottom": "#35507e", "bottom_kind": "trousers", "socks": "#35507e",
        "shoes": "#e94a3c", "sleeve": "long", "motif": "rocket", "motif_col": "#ffd34a", "shoulder": 62, "arm_out": 14,
        "collar": "hood"},
}


def body_svg(cid):
    b = BODIES[cid]
    hd = Head(cid)
    bw, bh, body_y = geo.CHARACTERS[cid]["body"]
    ox, oy = bw / 2, bh / 2 - body_y  # character (0, 0) inside the body picture

    def P(x, y):
        return (ox + x, oy + y)

    def Ps(pts):
        return [P(x, y) for x, y in pts]

    skin = hd.skin
    sk_out = hd.outline
    shirt = b["shirt"]
    shirt_out = blend(shirt, OUTLINE_DARK, 0.6)
    bottom = b["bottom"]
    bot_out = blend(bottom, OUTLINE_DARK, 0.6)
    S = b["shoulder"]
    ao = b["arm_out"]
    bot_y = bh - oy  # character y of the picture's lower edge
    out = []
    defs = ('<linearGradient id="shirt" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="%s"/>'
            '<stop offset="0.4" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
            % (shade(shirt, 0.1), tint(shirt, 0.12), shade(shirt, 0.14)) +
            '<linearGradient id="bottom" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient>' % (tint(bottom, 0.1), shade(bottom, 0.14)))

    # neck, drawn up under the head's own neck
    nw = hd.c["neck"]
    out.append(path(poly(Ps([(-nw, -80), (nw, -80), (nw, -28), (-nw, -28)])), fill=skin))
    out.append(path(poly(Ps([(-nw, -80), (-nw, -30)]), closed=False), stroke=sk_out, sw=1.8))
    out.append(path(poly(Ps([(nw, -80), (nw, -30)]), closed=False), stroke=sk_out, sw=1.8))
    out.append(path(smooth(Ps([(-nw, -46), (0, -38), (nw, -46), (nw, -30), (-nw, -30)])), fill=hd.skin_shade,
                    extra=' opacity="0.5"'))

    # legs below the lap
    leg_x = 25
    lower = []
    for side in (-1, 1):
        x = side * leg_x
        if b["bottom_kind"] == "trousers":
            lower.append(limb(Ps([(x, 92), (x + side * 1, 118), (x + side * 1.5, 138)]), bottom, bot_out, 24))
        else:
            lower.append(limb(Ps([(x, 92), (x + side * 1, 118), (x + side * 1.5, 136)]), skin, sk_out, 20))
            lower.append(limb(Ps([(x + side * 1, 126), (x + side * 1.5, 138)]), b["socks"],
                              blend(b["socks"], OUTLINE_DARK, 0.5), 21))
        shoe_y = min(bot_y - 11, 146)
        toe = x + side * 2
        shoe = smooth(Ps([(toe - 14, shoe_y + 4), (toe - 12, shoe_y - 5), (x, shoe_y - 7), (toe + 12, shoe_y - 5),
                          (toe + 15, shoe_y + 4), (toe, shoe_y + 8.5)]))
        lower.append(path(shoe, fill=b["shoes"], stroke=blend(b["shoes"], OUTLINE_DARK, 0.6), sw=1.8))
        lower.append('<ellipse cx="%s" cy="%s" rx="5" ry="2" fill="#ffffff" opacity="0.45"/>'
                     % (fmt(P(x - 3, 0)[0]), fmt(P(0, shoe_y - 3)[1])))
    out.extend(lower)

    # lap: skirt, dress, shorts or trousers over the thighs
    lap_pts = [(-52, 40), (52, 40), (56, 70), (54, 95), (40, 101), (25, 99), (10, 101), (0, 97),
               (-10, 101), (-25, 99), (-40, 101), (-54, 95), (-56, 70)]
    if b["bottom_kind"] in ("skirt", "dress"):
        lap_pts = [(-52, 40), (52, 40), (62, 72), (68, 100), (40, 106), (0, 108), (-40, 106), (-68, 100), (-62, 72)]
    out.append(path(smooth(Ps(lap_pts)), fill="url(#bottom)", stroke=bot_out, sw=2))
    if b["bottom_kind"] in ("skirt", "dress"):
        for fx in (-40, -14, 14, 40):
            out.append(path(smooth(Ps([(fx * 0.6, 55), (fx * 0.85, 80), (fx, 104)]), closed=False),
                            stroke=shade(bottom, 0.18), sw=1.5))
        out.append(path(smooth(Ps([(-66, 99), (-40, 104.5), (0, 106.5), (40, 104.5), (66, 99)]), closed=False),
                        stroke=tint(bottom, 0.55), sw=2.5))
    else:
        out.append(path(smooth(Ps([(0, 60), (0, 96)]), closed=False), stroke=bot_out, sw=1.4))

    # torso
    torso = [(-nw - 4, -45), (nw + 4, -45), (S - 10, -42), (S - 1, -34), (S + 1, -18), (S - 3, 8), (S - 4, 30),
             (S - 2, 47), (0, 51), (-(S - 2), 47), (-(S - 4), 30), (-(S - 3), 8), (-(S + 1), -18), (-(S - 1), -34),
             (-(S - 10), -42)]
    out.append(path(smooth(Ps(torso)), fill="url(#shirt)", stroke=shirt_out, sw=2.2))
    clip_torso = smooth(Ps(torso))
    motif = ""
    if b["motif"] == "stripes":
        for k in range(7):
            y = -28 + k * 12
            motif += path(poly(Ps([(-80, y), (80, y)]), closed=False), stroke=b["motif_col"], sw=5)
    elif b["motif"] == "star":
        pts = []
        for k in range(10):
            a = math.radians(-90 + 36 * k)
            r = 14 if k % 2 == 0 else 6.2
            pts.append(P(r * math.cos(a), 6 + r * math.sin(a)))
        motif += path(smooth(pts, tension=0.25), fill=b["motif_col"], stroke=shade(b["motif_col"], 0.3), sw=1.4)
    elif b["motif"] == "heart":
        motif += path(smooth(Ps([(0, 0), (-7, -6), (-11, 0), (-6, 8), (0, 13), (6, 8), (11, 0), (7, -6)])),
                      fill="#ffffff", stroke="#e0558f", sw=1.4)
        motif += path(smooth(Ps([(-26, 36), (26, 36)]), closed=False), stroke=tint(shirt, 0.5), sw=3)
    elif b["motif"] == "rocket":
        motif += path(smooth(Ps([(0, -14), (6, -4), (5, 12), (-5, 12), (-6, -4)])), fill="#ffffff",
                      stroke=shade(shirt, 0.4), sw=1.3)
        motif += '<circle cx="%s" cy="%s" r="2.6" fill="%s"/>' % (fmt(P(0, 0)[0]), fmt(P(0, -1)[1]), shirt)
        motif += path(smooth(Ps([(-4, 13), (0, 22), (4, 13)])), fill=b["motif_col"])
    out.append('<clipPath id="torso"><path d="%s"/></clipPath><g clip-path="url(#torso)">%s</g>'
               % (clip_torso, motif))
    out.append(path(smooth(Ps(torso)), stroke=shirt_out, sw=2.2))
    # collar
    if b["collar"] == "round":
        for side in (-1, 1):
            col = smooth(Ps([(0, -36), (side * (nw + 12), -44), (side * (nw + 14), -34), (side * 8, -27)]))
            out.append(path(col, fill="#ffffff", stroke=blend("#ffffff", OUTLINE_DARK, 0.4), sw=1.5))
    elif b["collar"] == "hood":
        hood = smooth(Ps([(-nw - 14, -46), (0, -30), (nw + 14, -46), (nw + 6, -36), (0, -24), (-nw - 6, -36)]))
        out.append(path(hood, fill=shade(shirt, 0.15), stroke=shirt_out, sw=1.6))
        for side in (-1, 1):
            out.append(path(poly(Ps([(side * 6, -28), (side * 7, -8)]), closed=False), stroke="#ffffff", sw=1.6))
            out.append('<circle cx="%s" cy="%s" r="1.8" fill="#ffffff"/>' % (fmt(P(side * 7, 0)[0]), fmt(P(0, -7)[1])))
        out.append(path(smooth(Ps([(-26, 26), (-20, 40), (20, 40), (26, 26)])), fill=shade(shirt, 0.1),
                        stroke=shirt_out, sw=1.4))
    else:
        out.append(path(smooth(Ps([(-nw - 3, -44), (0, -33), (nw + 3, -44)]), closed=False),
                        stroke=b["trim"], sw=3))

    # arms: from the shoulder down and in, the hands resting on the lap; sleeves over them
    for side in (-1, 1):
        sh = (side * (S - 7), -30)
        elbow = (side * (S + 13 + ao), 20)
        wrist = (side * (S - 1 + ao * 0.7), 56)
        hand = (side * (S - 8 + ao * 0.6), 64)
        arm = [sh, (side * (S + 7 + ao * 0.5), -6), elbow, (side * (S + 8 + ao * 0.9), 42), wrist]

        def along(t):
            # a point a fraction t down the upper arm
            return (sh[0] + (elbow[0] - sh[0]) * t, sh[1] + (elbow[1] - sh[1]) * t)

        if b["sleeve"] == "long":
            out.append(limb(Ps(arm), shirt, shirt_out, 21))
            cuff = [(wrist[0] + side * 2.5, wrist[1] - 6), wrist]
            out.append(limb(Ps(cuff), b["trim"], shirt_out, 21, ow=1.2))
        else:
            out.append(limb(Ps(arm), skin, sk_out, 18))
            reach, width = (0.42, 30) if b["sleeve"] == "puff" else (0.5, 25)
            end = along(reach)
            inner = along(reach - 0.1)
            out.append(path(smooth(Ps([sh, end]), closed=False), stroke=shirt_out, sw=width + 3.2))
            out.append(path(smooth(Ps([sh, end]), closed=False), stroke=b["trim"], sw=width))
            out.append(path(smooth(Ps([sh, inner]), closed=False), stroke="url(#shirt)", sw=width))
        hx, hy = P(*hand)
        out.append('<ellipse cx="%s" cy="%s" rx="10.5" ry="9.5" fill="%s" stroke="%s" stroke-width="1.8"/>'
                   % (fmt(hx), fmt(hy), skin, sk_out))
        out.append('<ellipse cx="%s" cy="%s" rx="3.6" ry="5" fill="%s" stroke="%s" stroke-width="1.5" '
                   'transform="rotate(%d %s %s)"/>' % (fmt(hx - side * 8.5), fmt(hy - 2.5), skin, sk_out, -side * 30,
                                                       fmt(hx - side * 8.5), fmt(hy - 2.5)))
        out.append(path(smooth([(hx - side * 2, hy + 2), (hx + side * 1, hy + 5), (hx + side * 5, hy + 4.5)],
                               closed=False), stroke=hd.skin_shade, sw=1.2))
    return svg_doc(bw, bh, "\n".join(out), defs)


def write(path_, text):
    os.makedirs(os.path.dirname(path_), exist_ok=True)
    with open(path_, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
    for cid in CHARS:
        hd = Head(cid)
        d = os.path.join(root, "images", "characters", "c%d" % cid)
        for e in EXPRESSIONS:
            write(os.path.join(d, "c%d_head_%s.svg" % (cid, e)), head_svg(hd, e))
        write(os.path.join(d, "c%d_head_blink.svg" % cid), blink_svg(hd))
        write(os.path.join(d, "c%d_eyes_bg.svg" % cid), eyes_bg_svg(hd))
        write(os.path.join(d, "c%d_eye.svg" % cid), eye_svg(hd))
        write(os.path.join(d, "c%d_body.svg" % cid), body_svg(cid))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
