"""Colour sprays 1..8 (45x92 points): one can in each hair colour, and the shared shadow and glow
drawn from the same silhouette, so all ten pictures register.

    python3 sprays.gen.py OUTDIR   ->  OUTDIR/images/tools/spray<k>.svg, spray_shadow.svg, spray_glow.svg
"""
# inputs: ../../_lib

import os
import sys

import _fx

# The eight hair colours the sprays put on the hair, in spray order.
HAIR_COLOURS = [(224, 197, 121), (184, 143, 99), (184, 113, 47), (148, 63, 15),
                (64, 8, 0), (122, 0, 0), (102, 0, 61), (26, 26, 26)]
W, H = 45, 92
INK = "#5b3a4e"


def hex_colour(rgb):
    return "#%02x%02x%02x" % tuple(int(round(c)) for c in rgb)


def mix(rgb, other, t):
    return tuple(a + (b - a) * t for a, b in zip(rgb, other))


def can(colour):
    """The can's drawing, in the given hair colour (None: plain silhouette colours)."""
    c = colour or (128, 128, 128)
    light, main, deep = hex_colour(mix(c, (255, 255, 255), 0.45)), hex_colour(c), hex_colour(mix(c, (0, 0, 0), 0.25))
    return f"""
  <defs>
    <linearGradient id="metal" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#ffffff"/><stop offset="0.6" stop-color="#e6ecf3"/><stop offset="1" stop-color="#b7c3d1"/>
    </linearGradient>
    <linearGradient id="paint" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="{light}"/><stop offset="0.55" stop-color="{main}"/><stop offset="1" stop-color="{deep}"/>
    </linearGradient>
  </defs>
  <g stroke="{INK}" stroke-width="2" stroke-linejoin="round" stroke-linecap="round">
    <!-- actuator and nozzle -->
    <path d="M16 14 L16 8 Q16 5 19 5 L28 5 Q31 5 31 8 L31 14 Z" fill="#fff1de"/>
    <rect x="10.5" y="7.5" width="6.5" height="4" rx="1.5" fill="#cfd9e4" stroke-width="1.5"/>
    <!-- dome cap in the colour -->
    <path d="M10 27 Q10 14 22.5 13 Q35 14 35 27 Z" fill="url(#paint)"/>
    <path d="M15 22 Q16.5 17.5 21 16.5" fill="none" stroke="#ffffff" stroke-width="2" opacity="0.7"/>
    <!-- can -->
    <path d="M9 27 L36 27 Q39 27 39 31 L39 82 Q39 87 34 87 L11 87 Q6 87 6 82 L6 31 Q6 27 9 27 Z" fill="url(#metal)"/>
    <!-- colour band with a wavy top -->
    <path d="M6 44 Q11.5 39.5 17 44 Q22.5 48.5 28 44 Q33.5 39.5 39 44 L39 74 L6 74 Z" fill="url(#paint)" stroke-width="1.6"/>
    <path d="M22.5 50 C20 54 18.6 56 18.6 58.2 A3.9 3.9 0 0 0 26.4 58.2 C26.4 56 25 54 22.5 50 Z" fill="#ffffff" stroke="none" opacity="0.92"/>
    <g fill="#ffffff" stroke="none" opacity="0.85">
      <circle cx="13" cy="66" r="1.6"/><circle cx="32" cy="52" r="1.3"/><circle cx="31.5" cy="67" r="1.9"/>
    </g>
    <path d="M6 80 L39 80" fill="none" stroke-width="1.4"/>
    <path d="M11 32 L11 40" fill="none" stroke="#ffffff" stroke-width="2.6" opacity="0.95"/>
    <path d="M11 77 L11 77.5" fill="none" stroke="#ffffff" stroke-width="2.6" opacity="0.8"/>
    <!-- mist -->
    <g fill="#ffffff" stroke="#8a5f75" stroke-width="1">
      <circle cx="6.5" cy="9.5" r="1.6"/><circle cx="3" cy="6" r="1.2"/><circle cx="3.2" cy="13" r="1.1"/>
    </g>
  </g>"""




def main():
    out = os.path.join(sys.argv[1], "images", "tools")
    os.makedirs(out, exist_ok=True)
    for k, colour in enumerate(HAIR_COLOURS, start=1):
        with open(os.path.join(out, "spray%d.svg" % k), "w") as f:
            f.write(_fx.document(W, H, can(colour)))
    for name, fx in (("spray_shadow", _fx.SHADOW), ("spray_glow", _fx.GLOW)):
        with open(os.path.join(out, name + ".svg"), "w") as f:
            f.write(_fx.document(W, H, _fx.with_filter(fx, can(None))))


if __name__ == "__main__":
    main()
