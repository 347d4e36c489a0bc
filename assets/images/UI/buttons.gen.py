"""The round "candy" buttons of the menu and the salon: a glossy face in one colour standing on a
darker base, with a white pictogram. The pressed look ("2") sits the face down on its base.

    python3 buttons.gen.py OUTDIR  ->  OUTDIR/images/UI/button_{next,back,home}{1,2}.svg,
                                       OUTDIR/images/UI/button_photo1.svg,
                                       OUTDIR/menu/button_play.svg, OUTDIR/menu/button_sound_1{1,2}.svg,
                                       OUTDIR/cross_v2/arrow{,_squeezed}.svg,
                                       OUTDIR/images/gdpr_notice/cancel.svg
"""

import os
import sys

INK = "#5b3a4e"

# name: (light, main, deep) face colours
COLOURS = {
    "mint": ("#c2f5ea", "#5fd3bf", "#2f9f8b"),
    "sky": ("#cdeafd", "#74c6f2", "#3d8fc9"),
    "pink": ("#ffd0e0", "#ff86ad", "#d9537f"),
    "yellow": ("#fff3b8", "#ffcf4d", "#df9a22"),
    "coral": ("#ffd2c2", "#ff9474", "#d9623f"),
    "lavender": ("#e8dcfd", "#b896f2", "#8462cc"),
    "grey": ("#eeeaf2", "#b9b1c4", "#8c8299"),
}

# Pictograms in a 40x40 box centred on (20, 20): white fill with the ink outline.
ICONS = {
    "next": '<path d="M9 16 L21 16 L21 9.5 L32 20 L21 30.5 L21 24 L9 24 Z"/>',
    "back": '<path d="M31 16 L19 16 L19 9.5 L8 20 L19 30.5 L19 24 L31 24 Z"/>',
    "home": '<path d="M20 7.5 L33 19 L29.5 19 L29.5 31 L23.5 31 L23.5 24 L16.5 24 L16.5 31 L10.5 31 L10.5 19 L7 19 Z"/>'
            '<rect x="26.5" y="9" width="3.5" height="6" rx="1"/>',
    "photo": '<path d="M8 15 Q8 12 11 12 L15 12 L17 9 L23 9 L25 12 L29 12 Q32 12 32 15 L32 28 Q32 31 29 31 L11 31 Q8 31 8 28 Z"/>'
             '<circle cx="20" cy="21.5" r="6" fill="#cdeafd"/><circle cx="18.2" cy="19.6" r="1.6" fill="#ffffff" stroke="none"/>'
             '<circle cx="28" cy="15.5" r="1.1" fill="#ff86ad" stroke="none"/>',
    "prev": '<path d="M25 8 L13 20 L25 32" fill="none" stroke-width="9"/><path d="M25 8 L13 20 L25 32" fill="none" stroke="#ffffff" stroke-width="4.5"/>',
    "close": '<path d="M12 12 L28 28 M28 12 L12 28" fill="none" stroke-width="10"/><path d="M12 12 L28 28 M28 12 L12 28" fill="none" stroke="#ffffff" stroke-width="5"/>',
    "play": '<path d="M14 9.5 Q14 6 17.2 7.6 L32.5 17.2 Q35.5 19.2 32.5 21.2 L17.2 30.8 Q14 32.4 14 29 Z"/>',
    "sound_on": '<path d="M6 16 L11 16 L18 10 L18 30 L11 24 L6 24 Z"/>'
                '<path d="M22.5 14.5 Q26 20 22.5 25.5" fill="none"/><path d="M26.5 11 Q32.5 20 26.5 29" fill="none"/>'
                '',
    "sound_off": '<path d="M6 16 L11 16 L18 10 L18 30 L11 24 L6 24 Z"/>'
                 '<path d="M23 15 L32 25 M32 15 L23 25" fill="none" stroke-width="4.6"/>'
                 '<path d="M23 15 L32 25 M32 15 L23 25" fill="none" stroke="#ffffff" stroke-width="2"/>',
}


def round_button(size, colour, icon, pressed, shape="circle", rim=None):
    """A button of `size` = (w, h) points: face and base, both inset so that outlines fit."""
    w, h = size
    light, main, deep = COLOURS[colour]
    depth = max(3, min(w, h) * 0.085)          # how far the base shows under the face
    sink = depth * 0.75 if pressed else 0       # a pressed face sits down on its base
    pad = 2
    face_w, face_h = w - 2 * pad, h - 2 * pad - depth
    fx, fy = pad, pad + sink
    if shape == "circle":
        r = min(face_w, face_h) / 2
        cx = w / 2
        base = '<circle cx="%g" cy="%g" r="%g"/>' % (cx, pad + r + depth, r)
        face = '<circle cx="%g" cy="%g" r="%g"/>' % (cx, fy + r, r)
        face_box = (cx - r, fy, 2 * r, 2 * r)
    else:
        rr = min(face_w, face_h) * 0.32
        base = '<rect x="%g" y="%g" width="%g" height="%g" rx="%g"/>' % (fx, pad + depth, face_w, face_h, rr)
        face = '<rect x="%g" y="%g" width="%g" height="%g" rx="%g"/>' % (fx, fy, face_w, face_h, rr)
        face_box = (fx, fy, face_w, face_h)
    bx, by, bw, bh = face_box
    top, bottom = (main, deep) if pressed else (light, main)
    scale = min(bw, bh) * (0.7 if shape == "circle" else 0.8) / 40
    icon_x, icon_y = bx + bw / 2 - 20 * scale, by + bh / 2 - 20 * scale
    stroke = 2 if min(w, h) < 70 else 2.6
    highlight = ('<path d="M%g %g A%g %g 0 0 1 %g %g" fill="none" stroke="#ffffff" stroke-width="%g" '
                 'stroke-linecap="round" opacity="%g"/>'
                 % (bx + bw * 0.2, by + bh * 0.42, bw * 0.34, bh * 0.34, bx + bw * 0.45, by + bh * 0.14,
                    max(2, bw * 0.06), 0.45 if pressed else 0.8))
    rim_ring = ""
    if rim:
        if shape == "circle":
            rim_ring = ('<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="%g" stroke-dasharray="0.1 %g" '
                        'stroke-linecap="round" opacity="0.9"/>' % (bx + bw / 2, by + bh / 2, bw / 2 - bw * 0.075, rim,
                                                                    bw * 0.035, bw * 0.085))
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">
  <defs>
    <linearGradient id="face" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>
    </linearGradient>
  </defs>
  <g stroke="{INK}" stroke-width="{stroke}" stroke-linejoin="round" stroke-linecap="round">
    <g fill="{deep}">{base}</g>
    <g fill="url(#face)">{face}</g>
    {rim_ring}
    {highlight}
    <g transform="translate({icon_x:.3f} {icon_y:.3f}) scale({scale:.4f})" fill="#ffffff" stroke-width="{stroke / scale:.3f}">{ICONS[icon]}</g>
  </g>
</svg>
"""


BUTTONS = [
    # resource path, size, colour, icon, pressed, shape, rim dots
    ("images/UI/button_next1", (47, 42), "mint", "next", False, "rect", None),
    ("images/UI/button_next2", (47, 42), "mint", "next", True, "rect", None),
    ("images/UI/button_back1", (47, 42), "coral", "back", False, "rect", None),
    ("images/UI/button_back2", (47, 42), "coral", "back", True, "rect", None),
    ("images/UI/button_home1", (49, 49), "pink", "home", False, "circle", None),
    ("images/UI/button_home2", (49, 49), "pink", "home", True, "circle", None),
    ("images/UI/button_photo1", (49, 49), "yellow", "photo", False, "circle", None),
    ("menu/button_play", (91, 91), "pink", "play", False, "circle", "#ffffff"),
    ("menu/button_sound_11", (53, 53), "sky", "sound_on", False, "circle", None),
    ("menu/button_sound_12", (53, 53), "grey", "sound_off", False, "circle", None),
    # the cross-promotion strip's arrows (the "next" arrow is this one mirrored) and the consent
    # notice's close button
    ("cross_v2/arrow", (30, 30), "yellow", "prev", False, "circle", None),
    ("cross_v2/arrow_squeezed", (30, 30), "yellow", "prev", True, "circle", None),
    ("images/gdpr_notice/cancel", (25, 25), "coral", "close", False, "circle", None),
]


def main():
    for path, size, colour, icon, pressed, shape, rim in BUTTONS:
        out = os.path.join(sys.argv[1], path + ".svg")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with open(out, "w", encoding="utf-8") as f:
            f.write(round_button(size, colour, icon, pressed, shape, rim))


if __name__ == "__main__":
    main()
