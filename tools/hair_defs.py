#!/usr/bin/env python3
"""Writes the four hair definitions, assets/data/hair_def_1.json to hair_def_4.json.

Usage: python3 tools/hair_defs.py [DATA_DIR]

Every element gives one strand of the character's layout, by creation number, its
starting rotation (degrees, clockwise about the anchor), xScale (the sign mirrors
it) and yScale (length; 1 is full). Each hairdo is described below as where its
strands point and how far they reach; a seeded jitter keeps it natural, and every
strand in front of the face is kept out of the face rectangle (a fringe may touch
its top). xScale stays at +1 or -1 because the dryer sets it back to that anyway.
"""

import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import character_geometry as geo  # noqa: E402


def strand_width(style):
    return geo.STYLES[style][0]


class Hairdo:
    """Builds one character's definition; coordinates are the layout's head offsets."""

    def __init__(self, cid, seed):
        self.cid = cid
        ch = geo.CHARACTERS[cid]
        self.ch = ch
        self.style = ch["style"]
        self.reach = geo.strand_reach(self.style)
        self.rng = random.Random(seed)
        hy = ch["head"][2]
        x1, x2, y1, y2 = ch["face"]
        self.face = (x1, x2, y1 - hy, y2 - hy)
        self.strands = geo.strands(ch["layout"])
        self.entries = [None] * len(self.strands)

    def jitter(self, amount):
        return self.rng.uniform(-amount, amount)

    def flip(self, bias=0.5):
        return 1 if self.rng.random() < bias else -1

    def clear_length(self, anchor, rotation, length, top_allow, side_allow):
        """The longest length up to `length` that keeps the strand off the protected face area."""
        x1, x2, y1, y2 = self.face
        x1 += side_allow
        x2 -= side_allow
        y1 += top_allow
        half = strand_width(self.style) * 0.4
        a = math.radians(rotation)
        d = (-math.sin(a), math.cos(a))
        t = 0.0
        while t < length:
            px, py = anchor[0] + d[0] * t, anchor[1] + d[1] * t
            # the lock's tip is narrow, so from above only its centre line counts
            if x1 - half < px < x2 + half and y1 - 2 < py < y2 + half:
                return max(t - 1.0, 0.0)
            t += 0.5
        return length

    def set(self, k, rotation, length, x_scale, top_allow=6.0, side_allow=4.0, min_len=6.0):
        s = self.strands[k]
        anchor = (s["dx"], s["dy"])
        if not s["behind"]:
            length = max(self.clear_length(anchor, rotation, length, top_allow, side_allow), min_len)
        y = max(0.05, min(1.0, length / self.reach))
        rot = ((rotation + 180) % 360) - 180
        self.entries[k] = {"rotation": round(rot, 1), "xScale": x_scale, "yScale": round(y, 3)}

    def aim(self, k, target, x_scale, extra=0.0, **kw):
        """Points strand k at a target point and makes it reach it (plus `extra`)."""
        s = self.strands[k]
        dx, dy = target[0] - s["dx"], target[1] - s["dy"]
        rotation = math.degrees(math.atan2(-dx, dy))
        self.set(k, rotation, math.hypot(dx, dy) + extra, x_scale, **kw)

    def cap(self, k, part, sweep, centre, radii, theta_max, spread=5.0, extra=0.0, **kw):
        """Lays strand k over the scalp, away from the parting, to a point on the hairdo's outline.

        Angles are measured about `centre` from straight up, negative to the viewer's left; the
        strand's tip lands `sweep` degrees on from its own anchor, no farther than `theta_max`."""
        s = self.strands[k]
        cx, cy = centre
        a = math.degrees(math.atan2(s["dx"] - cx, -(s["dy"] - cy)))
        side = -1 if s["dx"] < part else 1
        t = max(a - sweep, -theta_max) if side < 0 else min(a + sweep, theta_max)
        t = math.radians(t + self.jitter(spread))
        target = (cx + radii[0] * math.sin(t), cy - radii[1] * math.cos(t))
        self.aim(k, target, outward(side), extra, **kw)

    def down_to(self, k, rotation, y_end, x_scale, **kw):
        """Turns strand k by `rotation` and makes it just long enough to reach the height y_end."""
        length = (y_end - self.strands[k]["dy"]) / math.cos(math.radians(rotation))
        self.set(k, rotation, length, x_scale, **kw)

    def sides(self):
        """The side strands, each with its side (1 right, -1 left) and height u (0 lowest, 1 highest)."""
        for k, s in self.each("right") + self.each("left"):
            yield k, s, (1 if s["dx"] > 0 else -1), (s["i"] - 1) / (s["n"] - 1)

    def each(self, block):
        return [(k, s) for k, s in enumerate(self.strands) if s["block"] == block]

    def done(self):
        assert all(e is not None for e in self.entries), "a strand was left without an entry"
        return self.entries


def outward(x):
    """Mirror strands on the viewer's left so every lock's lit side faces out."""
    return -1 if x < 0 else 1


# ----------------------------------------------------------------- character 1
# Shoulder-length wavy hair: a side part, a fringe swept to the viewer's left, volume
# over the ears and locks falling onto the shoulders.

def hairdo_1():
    h = Hairdo(1, 101)
    part = 12.0
    centre, radii = (0.0, -95.0), (60.0, 56.0)
    for k, s in h.each("top"):
        x = s["dx"]
        if s["row"] == 1 and x < part:
            # fringe: sweeps left across the forehead, longer toward the part
            u = (x + 40) / (part + 40)
            h.set(k, 28 + 20 * u + h.jitter(4), 30 + 8 * u + h.jitter(3), -1, top_allow=8)
        else:
            h.cap(k, part, 44, centre, radii, 104, spread=8, top_allow=8)
    for k, s in h.each("crown"):
        h.cap(k, part, 40, centre, radii, 108, extra=2)
    # The first crown strand right of the parting lies flat: turned up like its neighbours, it leaves a
    # notch at the parting where the wallpaper shows through on large screens.
    h.entries[71]["rotation"] = -86.5  # strand 72
    for k, s, side, u in h.sides():
        h.set(k, -side * (9 + 10 * u) + h.jitter(4), 100 + 28 * u + h.jitter(8), outward(side))
    for k, s in h.each("behind"):
        h.set(k, -s["dx"] * 0.3 + h.jitter(4), 118 + h.jitter(10) - 8 * s["level"], h.flip())
    return h.done()


# ----------------------------------------------------------------- character 2
# Long straight hair with blunt bangs, falling in front of the shoulders and down
# the back.

def hairdo_2():
    h = Hairdo(2, 202)
    fringe = -102.0      # the bangs end here, above the brows
    for k, s in h.each("top") + h.each("crown"):
        x = s["dx"]
        side = -1 if (x < 0 or (x == 0 and s["row"] == 0)) else 1
        if abs(x) < 29:
            # blunt bangs: fanned a little, all cut to one line
            h.down_to(k, -x * 0.45 + h.jitter(2), fringe + h.jitter(1.2), outward(side) * h.flip(0.8), top_allow=15)
        else:
            # the rest falls down the sides into the long hair
            h.aim(k, (side * (52 + h.jitter(2)), -70 + h.jitter(6)), outward(side), top_allow=15)
    for k, s, side, u in h.sides():
        h.set(k, -side * (5 + 8 * u) + h.jitter(2.5), 150 + 20 * u + h.jitter(6), outward(side))
    for k, s in h.each("behind"):
        h.set(k, -s["dx"] * 0.22 + h.jitter(2), 168 + h.jitter(4), outward(s["dx"]))
    return h.done()


# ----------------------------------------------------------------- character 3
# A round mop of curls: tousled on top, a row of curls on the forehead, ringlets
# over the ears.

def hairdo_3():
    h = Hairdo(3, 303)
    centre, radii = (0.0, -98.0), (64.0, 58.0)
    for k, s in h.each("top"):
        if s["row"] == 1:
            h.down_to(k, -s["dx"] * 0.6 + h.jitter(18), -101 + h.jitter(3), h.flip(), top_allow=11)
            continue
        # neighbours lie alternately left and right, the tips on a round outline
        sweep = (48 if (s["i"] + s["row"]) % 2 else -48) + h.jitter(14)
        part = s["dx"] + (1 if sweep > 0 else -1) * 0.01
        h.cap(k, part, abs(sweep), centre, radii, 112, spread=6, top_allow=3)
    for k, s in h.each("crown"):
        h.cap(k, 0.0 if s["dx"] else (-1 if s["row"] == 0 else 1), 34, centre, radii, 118, spread=8, extra=1)
    for k, s, side, u in h.sides():
        h.set(k, -side * (16 + 30 * u) + h.jitter(8), 46 + 10 * u + h.jitter(5), h.flip())
    for k, s in h.each("behind"):
        side = -1 if s["dx"] < 0 else 1
        h.aim(k, (side * (60 + h.jitter(6)), -40 + h.jitter(8)), h.flip())
    return h.done()


# ----------------------------------------------------------------- character 4
# A boy's short cut: the top brushed over from a side part into a fringe, neat sides
# over the ears and a short back.

def hairdo_4():
    h = Hairdo(4, 404)
    part = 16.0
    centre, radii = (0.0, -104.0), (58.0, 58.0)
    for k, s in h.each("top"):
        x = s["dx"]
        if s["row"] == 1 and x < part + 6:
            u = (x + 40) / (part + 46)
            h.set(k, 28 + 22 * u + h.jitter(4), 30 + 10 * u + h.jitter(3), -1, top_allow=7)
        else:
            h.cap(k, part, 62, centre, radii, 100, spread=5)
    for k, s in h.each("crown"):
        h.cap(k, part, 38, centre, radii, 106, spread=5, extra=1)
    for k, s, side, u in h.sides():
        h.down_to(k, -side * (6 + 14 * u) + h.jitter(3), -76 + h.jitter(2), outward(side), min_len=12)
    for k, s in h.each("behind"):
        h.set(k, s["dx"] * 0.3 + h.jitter(3), 30 + h.jitter(3), outward(s["dx"]))
    return h.done()


HAIRDOS = {1: hairdo_1, 2: hairdo_2, 3: hairdo_3, 4: hairdo_4}


def write_def(path, entries):
    lines = [json.dumps(e, separators=(",", ":")) for e in entries]
    with open(path, "w", encoding="utf-8") as f:
        f.write("[\n" + ",\n".join(lines) + "\n]\n")


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets",
                                                     "data")
    os.makedirs(out, exist_ok=True)
    for cid, make in HAIRDOS.items():
        entries = make()
        assert len(entries) == geo.CHARACTERS[cid]["count"]
        write_def(os.path.join(out, "hair_def_%d.json" % cid), entries)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
