#!/usr/bin/env python3
"""contact_sheet.png: every picture of the resource directory at its plain size, on a checkerboard,
labelled with its path and size, grouped by folder."""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import _sheet  # noqa: E402

SHEET_WIDTH = 1800
MARGIN = 16
GAP = 14
LABEL = 26       # room under a picture for its two label lines
HEADING = 30


def pictures(res):
    """(folder, path, w, h) of every plain picture, sorted by folder then name."""
    found = []
    for root, _, files in os.walk(res):
        for f in files:
            if not f.endswith(".png") or f.endswith("-hd.png"):
                continue
            rel = os.path.relpath(os.path.join(root, f), res)
            if rel.startswith("fonts" + os.sep):
                continue
            w, h = _sheet.png_size(os.path.join(root, f))
            found.append((os.path.dirname(rel) or ".", rel, w, h))
    return sorted(found)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--src")
    ap.add_argument("--res", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--rsvg", default="rsvg-convert")
    args = ap.parse_args()

    body = []
    y = MARGIN
    folder = None
    x = MARGIN
    row_h = 0
    for group, rel, w, h in pictures(args.res):
        cell_w = max(w, 96)
        if group != folder:
            if folder is not None:
                y += row_h + GAP
            folder = group
            x = MARGIN
            row_h = 0
            body.append(_sheet.text(MARGIN, y + 18, group + "/", size=16, weight="bold", fill="#5a3a4a"))
            y += HEADING
        if x + cell_w > SHEET_WIDTH - MARGIN and x > MARGIN:
            x = MARGIN
            y += row_h + GAP
            row_h = 0
        body.append('<rect x="%d" y="%d" width="%d" height="%d" fill="url(#checker)" stroke="#b8b0a8" stroke-width="1"/>'
                    % (x, y, w, h))
        body.append(_sheet.image(os.path.join(args.res, rel), x, y, w, h))
        body.append(_sheet.text(x, y + h + 11, os.path.basename(rel), size=9))
        body.append(_sheet.text(x, y + h + 22, "%dx%d" % (w, h), size=9, fill="#888"))
        x += cell_w + GAP
        row_h = max(row_h, h + LABEL)
    height = y + row_h + MARGIN
    out = os.path.join(args.out, "contact_sheet.png")
    _sheet.render("".join(body), SHEET_WIDTH, height, out, args.rsvg)
    print("gallery: " + out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
