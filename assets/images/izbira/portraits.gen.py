"""Portraits of the four characters for the choice screen (145x178 points): each character standing
under the lamp that hangs over it (lamp.svg, drawn 10 points higher), so the top stays clear.

    python3 portraits.gen.py OUTDIR  ->  OUTDIR/images/izbira/c<i>_selection.svg
"""
# inputs: ../characters ../hair ../../_lib

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../_lib"))
import compose  # noqa: E402
import figures  # noqa: E402

W, H = 145, 178
TOP, BOTTOM = 25, 176          # the figure's vertical span; above it hangs the lamp


def portrait(cid, top):
    """Character `cid` scaled so that every portrait shares one scale: `top` is the highest point of
    all four figures."""
    defs, drawing, _, bottom = figures.figure(cid, os.path.join("..", "characters"))
    s = (BOTTOM - TOP) / (bottom - top)
    shadow = '<ellipse cx="%g" cy="%g" rx="44" ry="5" fill="%s" opacity="0.22"/>' % (W / 2, BOTTOM - 1, figures.INK)
    return compose.document(W, H, "<defs>%s</defs>%s" % (defs, shadow) + compose.place(
        drawing, W / 2, BOTTOM - bottom * s, s))


def main():
    out = os.path.join(sys.argv[1], "images", "izbira")
    os.makedirs(out, exist_ok=True)
    characters = os.path.join("..", "characters")
    top = min(figures.figure(cid, characters)[2] for cid in figures.CHARACTERS)
    for cid in figures.CHARACTERS:
        with open(os.path.join(out, "c%d_selection.svg" % cid), "w", encoding="utf-8") as f:
            f.write(portrait(cid, top))


if __name__ == "__main__":
    main()
