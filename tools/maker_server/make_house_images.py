"""Renders the images of the stand-in's house-ad creatives (fixtures/static/house/<game>/): a
full-screen background, a hero picture, a title plate and an action button per game, and the shared
close button, each also as <name>-hd.png at twice the pixels. The games are invented ones of the
maker; the mascots and lettering come from the shipped promotion art's generator. Run again after
changing a game:

    python3 tools/maker_server/make_house_images.py
"""

import os
import runpy
import types

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, path):
    # The generators are scripts (one has a dot in its name), so they are run for their definitions.
    return types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, path), run_name=name))


promo = load("promo_gen", "../../assets/cross_v2/promo.gen.py")
render = load("make_promo_images", "make_promo_images.py").render
INK = promo.INK

# name, title, (light, main, deep) colours, mascot
GAMES = [
    ("pony_picnic", "Pony Picnic", ("#e8dcff", "#b59cff", "#7f62d9"), "puppy"),
    ("harbour_hop", "Harbour Hop", ("#d4f7dc", "#72d68c", "#3c9f57"), "boat"),
    ("cookie_castle", "Cookie Castle", ("#ffe3c4", "#ffb26b", "#d9822b"), "cupcake"),
]


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g">%s</svg>\n'
            % (w, h, w, h, body))


def background(colours):
    light, main, deep = colours
    dots = "".join('<circle cx="%d" cy="%d" r="%d"/>' % (23 + 67 * (i % 6), 31 + 53 * (i // 6), 3 + i % 4)
                   for i in range(60))
    return svg(360, 570, f"""
  <defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="{light}"/><stop offset="0.6" stop-color="{main}"/><stop offset="1" stop-color="{deep}"/>
  </linearGradient></defs>
  <rect width="360" height="570" fill="url(#bg)"/>
  <g fill="#ffffff" opacity="0.3">{dots}</g>""")


def hero(colours, kind):
    light, main, deep = colours
    return svg(240, 200, f"""
  <rect x="2" y="2" width="236" height="196" rx="26" fill="{light}" stroke="{INK}" stroke-width="3"/>
  <g fill="{main}" opacity="0.5"><circle cx="40" cy="160" r="30"/><circle cx="205" cy="40" r="22"/></g>
  <g transform="translate(20 0)">{promo.mascot(kind, 40, 20, 160)}</g>""")


def title_plate(title, colours):
    light, main, deep = colours
    return svg(260, 64, f"""
  <rect x="2" y="2" width="256" height="60" rx="30" fill="{deep}" stroke="{INK}" stroke-width="3"/>
  {promo.titled(130, 42, title, 26, "middle")}""")


def play_button(colours):
    light, main, deep = colours
    return svg(170, 56, f"""
  <rect x="2" y="2" width="166" height="52" rx="26" fill="#ffd45c" stroke="{INK}" stroke-width="3"/>
  <path d="M22 16 L42 28 L22 40 Z" fill="{deep}" stroke="{INK}" stroke-width="2" stroke-linejoin="round"/>
  {promo.titled(100, 37, "Play now!", 20, "middle")}""")


def close_button():
    return svg(36, 36, f"""
  <circle cx="18" cy="18" r="16" fill="#ffffff" stroke="{INK}" stroke-width="2.5"/>
  <path d="M11.5 11.5 L24.5 24.5 M24.5 11.5 L11.5 24.5" stroke="{INK}" stroke-width="3.5" stroke-linecap="round"/>""")


def main():
    root = os.path.join(HERE, "fixtures", "static", "house")
    pictures = [(os.path.join(root, "shared"), "house_close", close_button())]
    for name, title, colours, kind in GAMES:
        folder = os.path.join(root, name)
        pictures += [
            (folder, name + "_bg", background(colours)),
            (folder, name + "_hero", hero(colours, kind)),
            (folder, name + "_title", title_plate(title, colours)),
            (folder, name + "_play", play_button(colours)),
        ]
    for folder, name, text in pictures:
        os.makedirs(folder, exist_ok=True)
        for suffix, scale in (("", 1), ("-hd", 2)):
            render(text, os.path.join(folder, name + suffix + ".png"), scale)


if __name__ == "__main__":
    main()
