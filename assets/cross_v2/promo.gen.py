"""Pictures of the maker's other games shipped with the app for the cross-promotion strips: a banner
of 255x57 points per game for the newer strip (cross_v2/v2_<name>.svg) and an icon card for the
older one (cross/<name>.svg, shown at 58.5x81). <name> is the last segment of the game's icon address
in the shipped lists (data/cross_v2/crosspromo_play.json, data/cross/crossPromo_<store>.data).

    python3 promo.gen.py OUTDIR
"""

import os
import sys

INK = "#5b3a4e"

# name, title, (light, main, deep) colours, mascot
GAMES = [
    ("bubble_bakery", "Bubble Bakery", ("#ffd6e4", "#ff8fb3", "#e0608c"), "cupcake"),
    ("puppy_parade", "Puppy Parade", ("#fff1b8", "#ffcf4d", "#e09a22"), "puppy"),
    ("rainbow_garden", "Rainbow Garden", ("#c9f5ea", "#5fd3bf", "#2f9f8b"), "flower"),
    ("tiny_tugboats", "Tiny Tugboats", ("#cdeafd", "#74c6f2", "#3d8fc9"), "boat"),
]

# Mascots drawn in a 40x40 box.
MASCOTS = {
    "cupcake": """
      <path d="M9 22 L31 22 L27.5 36 Q27 37.5 25.5 37.5 L14.5 37.5 Q13 37.5 12.5 36 Z" fill="#74c6f2"/>
      <path d="M14 23 L15.5 37 M20 23 L20 37 M26 23 L24.5 37" fill="none" stroke="#3d8fc9" stroke-width="1.2"/>
      <path d="M7 23 Q5 15 12 13 Q13 6 20 6 Q27 6 28 13 Q35 15 33 23 Z" fill="#ffd0e0"/>
      <circle cx="20" cy="5.5" r="3" fill="#ff5f6d" stroke-width="1.4"/>
      <circle cx="15.5" cy="17" r="1.3" fill="#5b3a4e" stroke="none"/><circle cx="24.5" cy="17" r="1.3" fill="#5b3a4e" stroke="none"/>
      <path d="M17.5 19.5 Q20 21.5 22.5 19.5" fill="none" stroke-width="1.2"/>
      <circle cx="11" cy="12" r="2.2" fill="#ffffff" stroke-width="1" opacity="0.9"/><circle cx="33" cy="9" r="1.5" fill="#ffffff" stroke-width="1"/>""",
    "puppy": """
      <path d="M9 10 Q3 12 4 22 Q5 27 10 25 Z" fill="#c27c45"/><path d="M31 10 Q37 12 36 22 Q35 27 30 25 Z" fill="#c27c45"/>
      <ellipse cx="20" cy="20" rx="12.5" ry="12" fill="#f7d2a2"/>
      <ellipse cx="20" cy="26" rx="6.5" ry="5" fill="#fff1de" stroke-width="1.2"/>
      <ellipse cx="20" cy="23.3" rx="2.4" ry="1.7" fill="#5b3a4e" stroke="none"/>
      <circle cx="15" cy="17.5" r="1.6" fill="#5b3a4e" stroke="none"/><circle cx="25" cy="17.5" r="1.6" fill="#5b3a4e" stroke="none"/>
      <path d="M17.5 28 Q20 30 22.5 28" fill="none" stroke-width="1.2"/>
      <path d="M19 30 Q20 34 21 30" fill="#ff86ad" stroke-width="1"/>
      <circle cx="14.5" cy="22" r="1.6" fill="#ff9ab8" stroke="none" opacity="0.7"/><circle cx="25.5" cy="22" r="1.6" fill="#ff9ab8" stroke="none" opacity="0.7"/>""",
    "flower": """
      <path d="M3 30 A17 17 0 0 1 37 30" fill="none" stroke="#ff86ad" stroke-width="3"/>
      <path d="M7 30 A13 13 0 0 1 33 30" fill="none" stroke="#ffd45c" stroke-width="3"/>
      <path d="M11 30 A9 9 0 0 1 29 30" fill="none" stroke="#74c6f2" stroke-width="3"/>
      <path d="M20 38 L20 24" fill="none" stroke="#4fb868" stroke-width="2.4"/>
      <path d="M20 33 Q25 28 28 31 Q24 35 20 33 Z" fill="#9de6a0" stroke-width="1.2"/>
      <g fill="#ffffff" stroke-width="1.3">
        <circle cx="20" cy="13" r="5"/><circle cx="26.5" cy="18" r="5"/><circle cx="24" cy="25" r="5"/>
        <circle cx="16" cy="25" r="5"/><circle cx="13.5" cy="18" r="5"/>
      </g>
      <circle cx="20" cy="19.5" r="4.5" fill="#ffd45c" stroke-width="1.3"/>
      <circle cx="18.5" cy="19" r="0.8" fill="#5b3a4e" stroke="none"/><circle cx="21.5" cy="19" r="0.8" fill="#5b3a4e" stroke="none"/>""",
    "boat": """
      <path d="M2 33 Q7 29 12 33 Q17 37 22 33 Q27 29 32 33 Q35 35 38 33 L38 40 L2 40 Z" fill="#3d8fc9" stroke-width="1.2"/>
      <path d="M6 24 L34 24 L30 33 Q29 34.5 27 34.5 L13 34.5 Q11 34.5 10 33 Z" fill="#ff6f6f"/>
      <rect x="12" y="15" width="14" height="9" rx="2" fill="#fff1de"/>
      <rect x="20" y="7" width="5" height="8" rx="1" fill="#ffd45c"/>
      <circle cx="16" cy="19.5" r="2" fill="#74c6f2" stroke-width="1"/>
      <circle cx="15" cy="28.5" r="1.1" fill="#5b3a4e" stroke="none"/><circle cx="25" cy="28.5" r="1.1" fill="#5b3a4e" stroke="none"/>
      <path d="M18 30 Q20 31.6 22 30" fill="none" stroke-width="1.1"/>
      <circle cx="25" cy="4" r="1.8" fill="#ffffff" stroke-width="1"/><circle cx="29" cy="2.5" r="1.2" fill="#ffffff" stroke-width="1"/>""",
}

FONT = 'font-family="Comfortaa" font-weight="bold"'


def mascot(kind, x, y, size):
    """The mascot in its white disc (centre (x + size/2, y + size/2)), clipped to it."""
    r = size * 0.58
    cx, cy = x + size / 2, y + size / 2
    return ('<clipPath id="disc"><circle cx="%g" cy="%g" r="%g"/></clipPath>'
            '<circle cx="%g" cy="%g" r="%g" fill="#ffffff" stroke="%s" stroke-width="1.8"/>'
            '<g clip-path="url(#disc)"><g transform="translate(%g %g) scale(%g)" stroke="%s" stroke-width="1.6" '
            'stroke-linejoin="round" stroke-linecap="round">%s</g></g>'
            '<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="1.8"/>'
            % (cx, cy, r - 0.9, cx, cy, r, INK, x, y, size / 40, INK, MASCOTS[kind], cx, cy, r, INK))


def titled(x, y, text, size, anchor="start"):
    return ('<g %s font-size="%g" text-anchor="%s"><text x="%g" y="%g" fill="%s" stroke="%s" stroke-width="%g" '
            'stroke-linejoin="round">%s</text><text x="%g" y="%g" fill="#ffffff">%s</text></g>'
            % (FONT, size, anchor, x, y, INK, INK, size * 0.28, text, x, y, text))


def banner(title, colours, kind):
    light, main, deep = colours
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="255" height="57" viewBox="0 0 255 57">
  <defs>
    <linearGradient id="card" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{light}"/><stop offset="1" stop-color="{main}"/>
    </linearGradient>
  </defs>
  <rect x="1.5" y="1.5" width="252" height="54" rx="14" fill="url(#card)" stroke="{INK}" stroke-width="2"/>
  <g fill="#ffffff" opacity="0.35"><circle cx="70" cy="12" r="3"/><circle cx="190" cy="46" r="4"/><circle cx="160" cy="10" r="2"/></g>
  {mascot(kind, 12, 10.5, 36)}
  {titled(60, 35, title, 17)}
  <g stroke="{INK}" stroke-width="1.8" stroke-linejoin="round">
    <circle cx="228" cy="28.5" r="15" fill="{deep}"/>
    <path d="M223 20.5 L235 28.5 L223 36.5 Z" fill="#ffffff"/>
  </g>
  <path d="M10 12 Q14 6 22 5" fill="none" stroke="#ffffff" stroke-width="2" stroke-linecap="round" opacity="0.7"/>
</svg>
"""


def icon(title, colours, kind):
    light, main, deep = colours
    words = title.split(" ")
    lines = "".join(titled(29.25, 61 + 9.5 * i, w, 8.2, "middle") for i, w in enumerate(words))
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="58.5" height="81" viewBox="0 0 58.5 81">
  <defs>
    <linearGradient id="card" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{light}"/><stop offset="1" stop-color="{main}"/>
    </linearGradient>
  </defs>
  <rect x="1.5" y="1.5" width="55.5" height="78" rx="12" fill="url(#card)" stroke="{INK}" stroke-width="1.8"/>
  {mascot(kind, 11.25, 9, 36)}
  {lines}
  <path d="M8 10 Q11 5.5 17 5" fill="none" stroke="#ffffff" stroke-width="1.8" stroke-linecap="round" opacity="0.7"/>
</svg>
"""


def main():
    for folder in ("cross_v2", "cross"):
        os.makedirs(os.path.join(sys.argv[1], folder), exist_ok=True)
    for name, title, colours, kind in GAMES:
        with open(os.path.join(sys.argv[1], "cross_v2", "v2_%s.svg" % name), "w", encoding="utf-8") as f:
            f.write(banner(title, colours, kind))
        with open(os.path.join(sys.argv[1], "cross", "%s.svg" % name), "w", encoding="utf-8") as f:
            f.write(icon(title, colours, kind))


if __name__ == "__main__":
    main()
