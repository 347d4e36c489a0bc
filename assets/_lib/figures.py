"""The four characters as whole figures, standing and smiling with their starting hairdos, put
together from the characters' own pictures (images/characters/) and the salon's own strands
(images/hair/hair.gen.py, placed as hairdos.json records), so that the menu and the choice screen
show exactly who sits in the salon chair.

`figure(cid, characters_dir)` returns (defs, body, top, bottom): SVG drawn in character coordinates
(y down, origin at the character's position), and the vertical extent of the figure.
"""

import importlib.util
import json
import math
import os
import re

import compose

INK = "#5b3a4e"

# Geometry of the characters in character coordinates (y down, origin at the character's position):
# head size and the y of its bottom edge, eye-white centre, eye centres (x), pupil size.
CHARACTERS = {
    1: dict(head=(112, 143), head_y=-48, body=(264, 248), eyes_y=-125, eye_x=22.5, eye_y=-125, pupil=14),
    2: dict(head=(107, 145), head_y=-50, body=(262, 243), eyes_y=-126, eye_x=21, eye_y=-127, pupil=14),
    3: dict(head=(109, 139), head_y=-53, body=(263, 254), eyes_y=-123, eye_x=21, eye_y=-125, pupil=14),
    4: dict(head=(115, 151), head_y=-48, body=(313, 239), eyes_y=-132, eye_x=21, eye_y=-132.5, pupil=13),
}

HERE = os.path.dirname(os.path.abspath(__file__))


def _hair_generator():
    """The strand generator of images/hair, so that a figure's strands are the salon's pictures."""
    path = os.path.join(HERE, "..", "images", "hair", "hair.gen.py")
    found = importlib.util.spec_from_file_location("hair_gen", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def _hairdos():
    """The salon's hairdos: per character, the strand picture, its anchor and every strand's
    [x, y, rotation, xScale, yScale] in drawing order, behind the body and over the head."""
    with open(os.path.join(HERE, "hairdos.json"), encoding="utf-8") as f:
        return json.load(f)


def hair_layers(cid):
    """(defs, behind, front): the character's strands as the salon places them."""
    hair = _hair_generator()
    do = _hairdos()[str(cid)]
    infix, colour = re.match(r"images/hair/hair(_[a-z]+)(\d+)\.png$", do["picture"]).groups()
    _, _, strand = compose.split_svg(hair.strand_svg(infix, hair.HAIR_COLORS[int(colour)]))
    ax, ay = do["anchor"]
    sid = "c%d-strand" % cid
    defs = '<g id="%s">%s</g>' % (sid, compose.prefix_ids(strand, "c%ds-" % cid))

    def strands(placed):
        return "".join('<use href="#%s" transform="translate(%g %g) rotate(%g) scale(%g %g) translate(%g %g)"/>'
                       % (sid, x, y, r, sx, sy, -ax, -ay) for x, y, r, sx, sy in placed)

    return defs, strands(do["behind"]), strands(do["front"])


def hair_top(cid):
    """The highest point of the character's strands, in character coordinates."""
    do = _hairdos()[str(cid)]
    infix = re.match(r"images/hair/hair(_[a-z]+)", do["picture"]).group(1)
    hair = _hair_generator()
    h = hair.STYLES[infix][1]
    ay = do["anchor"][1]
    top = 0.0
    for x, y, r, sx, sy in do["behind"] + do["front"]:
        a = math.radians(r)
        # the corners of the root end and the tip, from the anchor
        for px, py in ((-5, -ay), (5, -ay), (0, h * hair.TIP_FRACTION - ay)):
            top = min(top, y + math.sin(a) * px * sx + math.cos(a) * py * sy)
    return top


def figure(cid, characters_dir):
    """(defs, body, top, bottom) of character `cid`, drawn in character coordinates."""
    c = CHARACTERS[cid]

    def picture(name):
        return compose.read_svg(os.path.join(characters_dir, "c%d" % cid, "c%d_%s.svg" % (cid, name)))

    body_w, body_h, body = picture("body")
    head_w, head_h, head = picture("head_happy")
    eyes_w, eyes_h, eyes = picture("eyes_bg")
    pupil_w, pupil_h, pupil = picture("eye")
    strand_defs, hair_back, hair_front = hair_layers(cid)

    def centred(svg, w, h, cx, cy, prefix):
        return compose.place(svg, cx - w / 2, cy - h / 2, 1.0, prefix)

    p = "c%d" % cid
    drawing = "".join([
        hair_back,
        centred(body, body_w, body_h, 0, 35, p + "b-"),
        centred(eyes, eyes_w, eyes_h, 0, c["eyes_y"], p + "e-"),
        centred(pupil, pupil_w, pupil_h, -c["eye_x"], c["eye_y"], p + "l-"),
        centred(pupil, pupil_w, pupil_h, c["eye_x"], c["eye_y"], p + "r-"),
        compose.place(head, -head_w / 2, c["head_y"] - head_h, 1.0, p + "h-"),
        hair_front,
    ])
    return strand_defs, drawing, min(hair_top(cid), c["head_y"] - head_h), 35 + body_h / 2
