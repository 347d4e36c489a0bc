#!/usr/bin/env python3
"""Gallery sheet of the four characters, assembled as the salon assembles them.

Usage: python3 tools/gallery/characters.py --src ASSETS --res RESDIR --out GALLERY_DIR [--rsvg RSVG]
                                          [--character N] [--scale S]

Each row is one character: bald with its face rectangle and strand anchors marked,
then with its hair in each expression, then blinking. Strands are placed by the
character's layout and hair definition (rotation and scales about the anchor) and
layered as the salon layers them: nearest to the sort point in front, the strands
of the behind block behind the body. The sheet is an SVG of the built pictures,
rendered into GALLERY_DIR/characters.png (twice the points unless --scale says otherwise).
"""

import argparse
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
import _sheet  # noqa: E402
import character_geometry as geo  # noqa: E402

PANEL_W, PANEL_H = 340, 440       # points, character coordinates
ORIGIN = (170, 285)               # where the character's origin sits in a panel
LABEL_H = 18
BLOCK_COLOURS = {"top": "#e6194b", "crown": "#3cb44b", "right": "#4363d8", "left": "#f58231",
                 "behind": "#911eb4"}


class Pictures:
    """Built PNGs, each embedded once in the sheet and used by reference."""

    def __init__(self, res):
        self.res = res
        self.ids = {}
        self.defs = []

    def ref(self, rel, w, h):
        if rel not in self.ids:
            stem, ext = os.path.splitext(rel)
            path = os.path.join(self.res, stem + "-hd" + ext)
            if not os.path.exists(path):
                path = os.path.join(self.res, rel)
            pid = "p%d" % len(self.ids)
            self.ids[rel] = pid
            self.defs.append('<image id="%s" width="%s" height="%s" preserveAspectRatio="none" href="%s"/>'
                             % (pid, w, h, _sheet.data_uri(path)))
        return self.ids[rel]


def load_def(res, cid):
    try:
        with open(os.path.join(res, "hair_def_%d.json" % cid), encoding="utf-8") as f:
            data = json.load(f)
        return data if isinstance(data, list) else []
    except (OSError, ValueError):
        return []


def strand_uses(pics, cid, entries):
    """(behind uses, front uses), each drawn from back to front."""
    ch = geo.CHARACTERS[cid]
    style = ch["style"]
    w, h, ax, ay, infix = geo.STYLES[style]
    pid = pics.ref("images/hair/hair%s%d.png" % (infix, ch["colour"]), w, h)
    hy = ch["head"][2]
    pv = geo.pivot_point(style)
    placed = []
    for k, s in enumerate(geo.strands(ch["layout"])):
        e = entries[k] if k < len(entries) and isinstance(entries[k], dict) else {}
        rot = float(e.get("rotation", 0))
        xs = float(e.get("xScale", 1))
        ys = float(e.get("yScale", 1))
        anchor = (s["dx"], hy + s["dy"])
        p = geo.strand_point(style, anchor, rot, xs, ys, *pv)
        dist = math.hypot(p[0] - ch["sort"][0], p[1] - ch["sort"][1])
        use = ('<use href="#%s" transform="translate(%.3f,%.3f) rotate(%.3f) scale(%.4f,%.4f) translate(%.3f,%.3f)"/>'
               % (pid, anchor[0], anchor[1], rot, xs, ys, -ax, -ay))
        placed.append((s["behind"], dist, use))
    back = [u for b, d, u in sorted(placed, key=lambda t: -t[1]) if b]
    front = [u for b, d, u in sorted(placed, key=lambda t: -t[1]) if not b]
    return back, front


def centred(pics, rel, w, h, x, y):
    return '<use href="#%s" transform="translate(%.3f,%.3f)"/>' % (pics.ref(rel, w, h), x - w / 2, y - h / 2)


def character(pics, cid, expr, hair, blink, marks, entries):
    ch = geo.CHARACTERS[cid]
    d = "images/characters/c%d/c%d_" % (cid, cid)
    hw, hh, hy = ch["head"]
    bw, bh, by = ch["body"]
    ew, eh, ey = ch["white"]
    ex, eyy = ch["eyes"]
    ps = ch["pupil"]
    back, front = strand_uses(pics, cid, entries) if hair else ([], [])
    out = list(back)
    out.append(centred(pics, d + "body.png", bw, bh, 0, by))
    out.append(centred(pics, d + "eyes_bg.png", ew, eh, 0, ey))
    out.append(centred(pics, d + "eye.png", ps, ps, -ex, eyy))
    out.append(centred(pics, d + "eye.png", ps, ps, ex, eyy))
    out.append(centred(pics, d + "head_%s.png" % expr, hw, hh, 0, hy - hh / 2))
    if blink:
        out.append(centred(pics, d + "head_blink.png", hw, hh, 0, ch["blink_y"]))
    out.extend(front)
    if marks:
        x1, x2, y1, y2 = ch["face"]
        out.append('<rect x="%.2f" y="%.2f" width="%.2f" height="%.2f" fill="none" stroke="#ff0040" '
                   'stroke-width="0.8" stroke-dasharray="3,2"/>' % (x1, y1, x2 - x1, y2 - y1))
        for s in geo.strands(ch["layout"]):
            out.append('<circle cx="%.2f" cy="%.2f" r="1.1" fill="%s"/>'
                       % (s["dx"], hy + s["dy"], BLOCK_COLOURS[s["block"]]))
        sx, sy = ch["sort"]
        out.append('<circle cx="%.2f" cy="%.2f" r="2.5" fill="none" stroke="#000" stroke-width="0.8"/>' % (sx, sy))
    return "".join(out)


PANELS = [("bald", "normal", False, False, True), ("normal", "normal", True, False, False),
          ("happy", "happy", True, False, False), ("sad", "sad", True, False, False),
          ("surprise", "surprise", True, False, False), ("blink", "normal", True, True, False)]

# The salon seats the character 46 points above the chair's centre, at SALON_SCALE.
CHAIR = ("images/bg/chair.png", 252, 185, 46)


def in_chair(pics, res, cid, entries):
    """The character as the salon shows it: scaled down, in front of the chair (when it is built)."""
    rel, w, h, below = CHAIR
    out = ""
    if os.path.exists(os.path.join(res, rel)):
        out = centred(pics, rel, w, h, 0, below)
    return out + '<g transform="scale(%g)">%s</g>' % (geo.SALON_SCALE,
                                                       character(pics, cid, "normal", True, False, False, entries))


def sheet(res, ids):
    """The sheet's SVG body and its size in points."""
    pics = Pictures(res)
    body = []
    for row, cid in enumerate(ids):
        entries = load_def(res, cid)
        panels = [(label, character(pics, cid, expr, hair, blink, marks, entries))
                  for label, expr, hair, blink, marks in PANELS]
        panels.append(("in the salon", in_chair(pics, res, cid, entries)))
        for col, (label, art) in enumerate(panels):
            x0 = col * PANEL_W
            y0 = row * (PANEL_H + LABEL_H)
            body.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                        % (x0, y0, PANEL_W, PANEL_H + LABEL_H, "#fbeef3" if (row + col) % 2 else "#f3eefb"))
            body.append(_sheet.text(x0 + 8, y0 + 14, "c%d %s" % (cid, label), size=12, fill="#553344"))
            body.append('<g transform="translate(%d,%d)">%s</g>' % (x0 + ORIGIN[0], y0 + LABEL_H + ORIGIN[1], art))
    return "<defs>%s</defs>%s" % ("".join(pics.defs), "".join(body)), PANEL_W * (len(PANELS) + 1), \
        (PANEL_H + LABEL_H) * len(ids)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--src")
    ap.add_argument("--res", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--rsvg", default="rsvg-convert")
    ap.add_argument("--character", type=int, choices=sorted(geo.CHARACTERS))
    ap.add_argument("--scale", type=float, default=2.0)
    args = ap.parse_args()
    ids = [args.character] if args.character else list(geo.CHARACTERS)
    body, w, h = sheet(args.res, ids)
    os.makedirs(args.out, exist_ok=True)
    out = os.path.join(args.out, "characters.png")
    k = args.scale
    _sheet.render('<g transform="scale(%g)">%s</g>' % (k, body), round(w * k), round(h * k), out, args.rsvg)
    return 0


if __name__ == "__main__":
    sys.exit(main())
