"""The four characters as whole figures, standing and smiling with their starting hairdos, put
together from the characters' own pictures (images/characters/) so that the menu and the choice
screen show exactly who sits in the salon chair.

`figure(cid, characters_dir)` returns (defs, body, top, bottom): SVG drawn in character coordinates
(y down, origin at the character's position), and the vertical extent of the figure.
"""

import math
import os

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

# Hair colours of the characters' starting hairdos (spray colours 3, 5, 8, 5).
HAIR = {1: (184, 113, 47), 2: (64, 8, 0), 3: (26, 26, 26), 4: (64, 8, 0)}

# Hairdos in character coordinates: "back" is drawn behind the body and head, "front" over the
# head and shoulders; "lines" are strand lines drawn over the front in a darker tone.
HAIRDOS = {
    # long loose waves, side parting
    1: dict(
        back="M-60 -150 C-70 -205 70 -205 60 -150 C66 -120 58 -96 68 -70 C76 -48 66 -28 70 -10 "
             "C60 -4 48 -8 42 -16 L-42 -16 C-48 -8 -60 -4 -70 -10 C-66 -28 -76 -48 -68 -70 "
             "C-58 -96 -66 -120 -60 -150 Z",
        front=["M-56 -128 C-66 -186 -24 -210 10 -203 C42 -198 62 -176 58 -138 C52 -150 42 -158 24 -161 "
               "C4 -164 -26 -160 -42 -146 C-47 -140 -51 -134 -56 -128 Z",
               "M-58 -140 C-64 -110 -54 -90 -62 -64 C-68 -44 -58 -26 -52 -14 C-44 -26 -40 -44 -44 -62 "
               "C-48 -84 -40 -112 -46 -138 Z",
               "M58 -140 C64 -110 54 -90 62 -64 C68 -44 58 -26 52 -14 C44 -26 40 -44 44 -62 "
               "C48 -84 40 -112 46 -138 Z"],
        lines=["M-20 -186 C-36 -176 -46 -160 -50 -140", "M20 -188 C36 -180 48 -164 52 -146",
               "M-54 -110 C-50 -90 -56 -70 -52 -40", "M54 -110 C50 -90 56 -70 52 -40"]),
    # long straight hair with a centre parting
    2: dict(
        back="M-58 -150 C-62 -206 62 -206 58 -150 L64 30 C50 38 36 36 30 30 L-30 30 C-36 36 -50 38 -64 30 Z",
        front=["M-56 -124 C-62 -182 -36 -206 0 -206 C36 -206 62 -182 56 -124 C52 -144 42 -160 26 -166 "
               "C14 -170 5 -170 0 -160 C-5 -170 -14 -170 -26 -166 C-42 -160 -52 -144 -56 -124 Z",
               "M-58 -140 L-62 20 C-58 28 -48 30 -42 24 L-44 -60 C-46 -90 -44 -120 -46 -140 Z",
               "M58 -140 L62 20 C58 28 48 30 42 24 L44 -60 C46 -90 44 -120 46 -140 Z"],
        lines=["M-4 -170 C-20 -164 -40 -150 -48 -120", "M4 -170 C20 -164 40 -150 48 -120",
               "M-54 -100 L-55 16", "M54 -100 L55 16"]),
    # curly puffs on both sides, short on top
    3: dict(
        back="",
        front=["PUFF -58 -150 34 26", "PUFF 58 -150 34 26", "CAP"],
        lines=[]),
    # straight bowl cut with a fringe
    4: dict(
        back="M-62 -140 C-68 -212 68 -212 62 -140 L64 -104 L-64 -104 Z",
        front=["M-62 -118 C-70 -200 -30 -214 0 -212 C30 -214 70 -200 62 -118 L60 -106 C54 -110 50 -120 48 -132 "
               "L40 -150 C30 -146 20 -148 12 -152 C4 -148 -6 -148 -14 -152 C-24 -148 -34 -148 -42 -152 "
               "L-48 -132 C-50 -120 -54 -110 -60 -106 Z"],
        lines=["M-30 -196 C-34 -180 -36 -166 -34 -152", "M0 -204 L0 -154", "M30 -196 C34 -180 36 -166 34 -152",
               "M-52 -170 C-56 -150 -56 -130 -54 -114", "M52 -170 C56 -150 56 -130 54 -114"]),
}


def hexc(rgb):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(c)))) for c in rgb)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def curls(cx, cy, rx, ry, colour):
    """A puff of curls: a ring of small circles round an oval, filled in."""
    parts = ['<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s"/>' % (cx, cy, rx, ry, colour)]
    n = 12
    for k in range(n):
        a = 2 * math.pi * k / n
        parts.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s"/>'
                     % (cx + rx * math.cos(a), cy + ry * math.sin(a), min(rx, ry) * 0.42, colour))
    return "".join(parts)


def hair_layers(cid):
    base = HAIR[cid]
    dark = sum(base) < 200
    light = hexc(mix(base, (255, 255, 255), 0.3 if dark else 0.3))
    main = hexc(mix(base, (255, 255, 255), 0.06 if dark else 0.0))
    deep = hexc(mix(base, (0, 0, 0), 0.35))
    grad = ('<linearGradient id="hair%d" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient>' % (cid, light, main))
    do = HAIRDOS[cid]
    style = 'stroke="%s" stroke-width="4" stroke-linejoin="round" stroke-linecap="round"' % INK
    fill = "url(#hair%d)" % cid
    back = ('<path d="%s" fill="%s" %s/>' % (do["back"], fill, style)) if do["back"] else ""
    front = []
    for shape in do["front"]:
        if shape.startswith("PUFF"):
            _, cx, cy, rx, ry = shape.split()
            puff = curls(float(cx), float(cy), float(rx), float(ry), fill)
            front.append('<g %s>%s</g><g>%s</g>' % (style, puff, puff))
        elif shape == "CAP":
            cap = curls(0, -180, 46, 16, fill)
            front.append('<g %s>%s</g><g>%s</g>' % (style, cap, cap))
        else:
            front.append('<path d="%s" fill="%s" %s/>' % (shape, fill, style))
    lines = "".join('<path d="%s" fill="none" stroke="%s" stroke-width="2.6" stroke-linecap="round" opacity="0.7"/>'
                    % (d, deep) for d in do["lines"])
    shine = ('<path d="M-30 -186 Q-10 -196 12 -192" fill="none" stroke="#ffffff" stroke-width="4" '
             'stroke-linecap="round" opacity="0.35"/>')
    return grad, back, "".join(front) + lines + shine




def figure(cid, characters_dir):
    """(defs, body, top, bottom) of character `cid`, drawn in character coordinates."""
    c = CHARACTERS[cid]

    def picture(name):
        return compose.read_svg(os.path.join(characters_dir, "c%d" % cid, "c%d_%s.svg" % (cid, name)))

    body_w, body_h, body = picture("body")
    head_w, head_h, head = picture("head_happy")
    eyes_w, eyes_h, eyes = picture("eyes_bg")
    pupil_w, pupil_h, pupil = picture("eye")
    grad, hair_back, hair_front = hair_layers(cid)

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
    return grad, drawing, -210.0, 35 + body_h / 2
