"""The shelf pictures of the four glasses (81x38 points): the worn glasses<k>.svg of this folder,
scaled to fit with a soft shadow under them, since glasses slots have no shadow picture.

    python3 menu_glasses.gen.py OUTDIR   ->  OUTDIR/images/tools/menu_glasses<k>.svg
"""
# inputs: ../../_lib

import os
import sys

import _fx
from _fx import compose

W, H = 81, 38
FIT_W, FIT_H = 75, 32

SHADOW = """  <filter id="menu-shadow" x="-20%" y="-20%" width="140%" height="140%" color-interpolation-filters="sRGB">
    <feOffset in="SourceAlpha" dx="1.5" dy="2"/>
    <feGaussianBlur stdDeviation="1.2"/>
    <feColorMatrix values="0 0 0 0 0.23  0 0 0 0 0.13  0 0 0 0 0.19  0 0 0 0.35 0"/>
  </filter>
"""


def main():
    out = os.path.join(sys.argv[1], "images", "tools")
    os.makedirs(out, exist_ok=True)
    for k in range(1, 5):
        with open("glasses%d.svg" % k, encoding="utf-8") as f:
            text = f.read()
            w, h, body = compose.split_svg(text)
        scale = min(FIT_W / w, FIT_H / h)
        x, y = (W - w * scale) / 2, (H - h * scale) / 2
        with open(os.path.join(out, "menu_glasses%d.svg" % k), "w", encoding="utf-8") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s'
                    '  <g transform="translate(%.3f %.3f) scale(%.4f)" filter="url(#menu-shadow)">%s</g>\n'
                    '  <g transform="translate(%.3f %.3f) scale(%.4f)">%s</g>\n</svg>\n'
                    % (W, H, W, H, SHADOW, x, y, scale, compose.prefix_ids(body, "s-"), x, y, scale, body))


if __name__ == "__main__":
    main()
