"""The menu background and the small logo, both carrying the game's title (_logo.svg).

    python3 menu.gen.py OUTDIR  ->  OUTDIR/menu/bg.svg (360x570): _bg.svg with the four characters
                                    and the title, centred at (104, 137) under the menu's hidden
                                    165x80 play area;
                                    OUTDIR/images/UI/logo_small.svg (112x50): the title, stamped
                                    into photos.
"""
# inputs: ../images/characters ../images/hair ../_lib

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../_lib"))
import compose  # noqa: E402
import figures  # noqa: E402

LOGO_CENTRE = (104, 137)
FEET_Y = 360                     # the characters stand on the rug of _bg.svg
SCALE = 0.35
# back to front: (character, x of its centre line); the boy's hand stays clear of the Play button,
# which covers content x 219.5 and right of it on the narrowest screens
GROUP = [(1, 70), (4, 207), (2, 116), (3, 163)]


def menu_background():
    w, h, bg = compose.read_svg("_bg.svg")
    lw, lh, logo = compose.read_svg("_logo.svg")
    defs, people = [], []
    for cid, x in GROUP:
        d, drawing, top, bottom = figures.figure(cid, os.path.join("..", "images", "characters"))
        defs.append(d)
        people.append(compose.place(drawing, x, FEET_Y - bottom * SCALE, SCALE))
    title = compose.place(logo, LOGO_CENTRE[0] - lw / 2, LOGO_CENTRE[1] - lh / 2, 1.0, "logo-")
    return compose.document(w, h, bg + "<defs>%s</defs>" % "".join(defs) + "".join(people) + title)


def logo_small():
    lw, lh, logo = compose.read_svg("_logo.svg")
    w, h = 112, 50
    s = min(w / lw, h / lh)
    return compose.document(w, h, compose.place(logo, (w - lw * s) / 2, (h - lh * s) / 2, s))


def main():
    for path, text in (("menu/bg.svg", menu_background()), ("images/UI/logo_small.svg", logo_small())):
        out = os.path.join(sys.argv[1], path)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with open(out, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
