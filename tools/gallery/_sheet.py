"""Shared helpers of the gallery sheets: PNG sizes, embedded images, a checkerboard, rendering."""

import base64
import os
import struct
import subprocess
import tempfile
from xml.sax.saxutils import escape

FONT = "DejaVu Sans"


def png_size(path):
    """Pixel width and height from the PNG's IHDR chunk."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError("%s is not a PNG" % path)
    return struct.unpack(">II", head[16:24])


def data_uri(path):
    with open(path, "rb") as f:
        return "data:image/png;base64," + base64.b64encode(f.read()).decode("ascii")


def checker_defs(cell=8):
    """A <defs> block with the pattern "checker" of light grey squares."""
    return ('<defs><pattern id="checker" width="%d" height="%d" patternUnits="userSpaceOnUse">'
            '<rect width="%d" height="%d" fill="#ffffff"/><rect width="%d" height="%d" fill="#d9d9d9"/>'
            '<rect x="%d" y="%d" width="%d" height="%d" fill="#d9d9d9"/></pattern></defs>'
            % (2 * cell, 2 * cell, 2 * cell, 2 * cell, cell, cell, cell, cell, cell, cell))


def image(path, x, y, w, h, extra=""):
    return ('<image x="%g" y="%g" width="%g" height="%g" preserveAspectRatio="none" %s href="%s"/>'
            % (x, y, w, h, extra, data_uri(path)))


def text(x, y, s, size=10, anchor="start", weight="normal", fill="#333"):
    return ('<text x="%g" y="%g" font-family="%s" font-size="%g" font-weight="%s" fill="%s" text-anchor="%s">%s</text>'
            % (x, y, FONT, size, weight, fill, anchor, escape(s)))


def render(svg_body, width, height, out_png, rsvg="rsvg-convert", background="#f4f1ec"):
    """Writes the SVG document around `svg_body` and renders it to `out_png` at 1 pixel per unit."""
    doc = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
           'width="%d" height="%d" viewBox="0 0 %d %d">%s<rect width="100%%" height="100%%" fill="%s"/>%s</svg>'
           % (width, height, width, height, checker_defs(), background, svg_body))
    fd, tmp = tempfile.mkstemp(suffix=".svg", dir=os.path.dirname(os.path.abspath(out_png)))
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(doc)
    try:
        subprocess.run([rsvg, "-o", out_png, tmp], check=True)
    finally:
        os.remove(tmp)
