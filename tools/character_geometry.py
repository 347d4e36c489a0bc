"""Geometry of the four salon characters: picture placement and where each strand stands.

Shared by the character art, the hair definition generator and the gallery.
Character coordinates: origin at the character's position, y downwards, in points.
Strand offsets are from the middle of the head picture's lower edge.
"""

import math

# Row-1 wave, added to the front row's height, strand by strand.
FRONT_WAVE = [2, 0, -2, -2, -2, -3, -3, -3, -3, -2, -2, -2, 0, 2]

# Crown-edge x offsets; the first is the layout's temple offset L.
CROWN_X = [None, 38, 34, 30, 25, 20, 15, 10, 5, 0]

LAYOUTS = {
    "A": {
        "step": 5.7,
        "rows": [(-42, 14, -124), (-39, 13, -127), (-36, 12, -130), (-28, 9, -134), (-23, 7, -138)],
        "L": 42,
        "d": [-116, -122, -126, -130, -134, -137, -139, -141, -142, -142],
        "sides": [(49, -80), (49, -83), (50, -86), (50, -89), (50, -92), (49, -95), (48, -97),
                  (47, -101), (46, -105), (44, -109), (43, -113), (40, -116)],
        "behind": [(-58, 9.65, 11, -94, -90), (-58.5, 9.75, 11, -85, -80), (-59, 9.8, 11, -75, -70)],
    },
    "B": {
        "step": 5.5,
        "rows": [(-42, 14, -125), (-39, 13, -128), (-34, 11, -131), (-28, 9, -135), (-22.5, 7, -139)],
        "L": 40,
        "d": [-118.8, -124.8, -128.8, -132.8, -136.8, -139.8, -141.8, -142.8, -143.8, -143.8],
        "sides": [(47, -83), (47, -87), (47, -91), (46, -94), (46, -97), (45, -99), (44, -103),
                  (43, -107), (43, -111), (42, -115), (40, -120)],
        "behind": [(-55, 10, 10, -96, -92), (-55.5, 10, 10, -87, -82), (-55.5, 10, 10, -78, -73)],
    },
    "C": {
        "step": 5.5,
        "rows": [(-42, 14, -120), (-39, 13, -123), (-34, 11, -126), (-31, 10, -130), (-22, 7, -134)],
        "L": 42,
        "d": [-113, -119, -123, -127, -130, -133, -135, -137, -138, -138],
        "sides": [(49, -72), (49, -76), (49, -80), (48, -84), (48, -87), (48, -90), (47, -92),
                  (46.5, -96), (45, -100), (44, -104), (43, -108), (40, -114)],
        "behind": [(-58.5, 9.7, 11, -90, -85), (-59, 9.75, 11, -80, -75), (-58, 9.65, 11, -70, -65)],
    },
    "D": {
        "step": 5.5,
        "rows": [(-42, 14, -130), (-39, 13, -133), (-34, 11, -136), (-27.5, 9, -140), (-22, 7, -144)],
        "L": 41,
        "d": [-126, -131, -135, -139, -143, -146, -148, -149, -150, -150],
        "sides": [(47.5, -83), (47.5, -87), (47.5, -90), (47, -93), (47, -97), (47, -100), (47, -103),
                  (46, -105), (46, -109), (45, -113), (44, -117), (43, -121), (38, -125)],
        "behind": [(-57.5, 9.5, 11, -100, -95), (-58, 9.6, 11, -90, -85), (-57.5, 9.5, 11, -80, -75)],
    },
}

# Strand pictures: width, height, anchor x, anchor y (points), file infix.
# The lock's tip is drawn at TIP_FRACTION of the height, where the scissors and shaver cut.
TIP_FRACTION = 0.87
STYLES = {
    "loose": (15, 190, 5.5, 5.25, "_loose"),
    "iron": (17, 205, 5.75, 6.75, "_straight"),
    "curl": (13, 192, 6.25, 4.5, "_curly"),
}

# Per character: layout, hair style and colour, strand count; the pictures' sizes and
# places (head: width, height, y of its lower edge; others centred); the face rectangle
# and the sort point the salon layers strands by, both turned into character coordinates.
SALON_SCALE = 0.85


def _face(x1, x2, y1, y2):
    return (x1 / SALON_SCALE, x2 / SALON_SCALE, y1 / SALON_SCALE, y2 / SALON_SCALE)


CHARACTERS = {
    1: {"layout": "A", "style": "loose", "colour": 3, "count": 164,
        "head": (112, 143, -48), "body": (264, 248, 35), "white": (67, 18, -125), "eyes": (22.5, -125),
        "pupil": 14, "blink_y": -120,
        "face": _face(-38, 38, -130, -65), "sort": (-30 / SALON_SCALE, -230 / SALON_SCALE)},
    2: {"layout": "B", "style": "iron", "colour": 5, "count": 155,
        "head": (107, 145, -50), "body": (262, 243, 35), "white": (67, 19, -126), "eyes": (21, -127),
        "pupil": 14, "blink_y": -122,
        "face": _face(-36, 36, -140, -65), "sort": (0, -200 / SALON_SCALE)},
    3: {"layout": "C", "style": "curl", "colour": 8, "count": 164,
        "head": (109, 139, -53), "body": (263, 254, 35), "white": (64, 19, -123), "eyes": (21, -125),
        "pupil": 14, "blink_y": -123,
        "face": _face(-38, 38, -140, -65), "sort": (-10 / SALON_SCALE, -200 / SALON_SCALE)},
    4: {"layout": "D", "style": "iron", "colour": 5, "count": 165,
        "head": (115, 151, -48), "body": (313, 239, 35), "white": (65, 19, -132), "eyes": (21, -132.5),
        "pupil": 13, "blink_y": -123,
        "face": _face(-38, 38, -135, -65), "sort": (-50 / SALON_SCALE, -250 / SALON_SCALE)},
}


def strands(layout_name):
    """Every strand of a layout in creation order: dicts with block, dx, dy, back, behind.

    `block` is "top", "crown", "right", "left" or "behind"; `row` and `i` say where in
    the block it is (row number, 1-based place in its row)."""
    lay = LAYOUTS[layout_name]
    out = []
    for r, (x0, n, y) in enumerate(lay["rows"], start=1):
        for i in range(1, n + 1):
            dy = y + (FRONT_WAVE[i - 1] if r == 1 else 0)
            out.append({"block": "top", "row": r, "i": i, "n": n,
                        "dx": x0 + lay["step"] * i, "dy": dy, "back": False, "behind": False})
    cx = [lay["L"]] + CROWN_X[1:]
    for k in range(10):
        out.append({"block": "crown", "row": 0, "i": k + 1, "n": 10,
                    "dx": -cx[k], "dy": lay["d"][k], "back": True, "behind": False})
    for k in range(9):
        out.append({"block": "crown", "row": 1, "i": k + 1, "n": 10,
                    "dx": cx[k], "dy": lay["d"][k], "back": True, "behind": False})
    for side, sign in (("right", 1), ("left", -1)):
        for k, (s, t) in enumerate(lay["sides"]):
            out.append({"block": side, "row": 0, "i": k + 1, "n": len(lay["sides"]),
                        "dx": sign * s, "dy": t, "back": False, "behind": False})
    for j, (x0, step, n, upper, lower) in enumerate(lay["behind"], start=1):
        for i in range(1, n + 1):
            for lvl, y in ((0, upper), (1, lower)):
                out.append({"block": "behind", "row": j, "i": i, "n": n, "level": lvl,
                            "dx": x0 + step * i, "dy": y, "back": False, "behind": True})
    return out


def strand_point(style, anchor, rotation, x_scale, y_scale, px, py):
    """Where the picture point (px, py) of a strand lands, in the anchor's coordinates."""
    w, h, ax, ay, _ = STYLES[style]
    lx = x_scale * (px - ax)
    ly = y_scale * (py - ay)
    a = math.radians(rotation)
    return (anchor[0] + lx * math.cos(a) - ly * math.sin(a),
            anchor[1] + lx * math.sin(a) + ly * math.cos(a))


def pivot_point(style):
    """The strand's pivot in picture coordinates: near mid-strand, where layering measures from."""
    w, h, ax, ay, _ = STYLES[style]
    return (w / 2, h / 2 - ay / 2)


def strand_reach(style):
    """Length from the anchor to the lock's tip at full length, in points."""
    w, h, ax, ay, _ = STYLES[style]
    return round(h * TIP_FRACTION) - ay
