"""Helpers for generators that build pictures out of other SVG sources.

An SVG drawn inside another through <image> is rasterised at its own size and comes out blurred
when scaled, and one referenced through <use> loses its gradients; so composed pictures inline the
source's drawing instead, with its ids prefixed so that several sources never clash.

Generators import it with

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "<relative>/_lib"))

and name the folder on their "# inputs:" line so that they re-run when it changes.
"""

import re

ROOT = re.compile(r"<svg\b[^>]*>")


def split_svg(text):
    """(width, height, body) of an SVG document; width and height in points."""
    root = ROOT.search(text).group(0)
    w = float(re.search(r'\bwidth="([0-9.]+)"', root).group(1))
    h = float(re.search(r'\bheight="([0-9.]+)"', root).group(1))
    return w, h, text[text.index(root) + len(root):text.rindex("</svg>")]


def read_svg(path):
    with open(path, encoding="utf-8") as f:
        return split_svg(f.read())


def prefix_ids(body, prefix):
    """Renames every id of `body` and every local reference to it."""
    body = re.sub(r'\bid="', 'id="' + prefix, body)
    body = re.sub(r'url\(#', 'url(#' + prefix, body)
    return re.sub(r'(\bhref=")#', r'\1#' + prefix, body)


def place(body, x=0.0, y=0.0, scale=1.0, prefix="", extra=""):
    """`body` as a group translated to (x, y) and scaled, with its ids prefixed."""
    return '<g transform="translate(%.3f %.3f) scale(%.5f)"%s>%s</g>' % (
        x, y, scale, (" " + extra) if extra else "", prefix_ids(body, prefix) if prefix else body)


def document(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g">\n%s\n</svg>\n'
            % (w, h, w, h, body))
