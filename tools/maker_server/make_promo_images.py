"""Renders the stand-in's promotion images (fixtures/static/): banners of the newer strip under
crosspromo/v2_<name>.png and icons of the older one under new_icons/<name>.png, each also as
<name>-hd.png at twice the pixels. The games are invented ones that the app does not ship, so a test
can tell a fetched picture from a shipped one. Run again after changing a game:

    python3 tools/maker_server/make_promo_images.py
"""

import importlib.util
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SPEC = importlib.util.spec_from_file_location("promo_gen", os.path.join(HERE, "../../assets/cross_v2/promo.gen.py"))
promo = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(promo)

# name, title, colours, mascot (one of the shipped art's mascots)
GAMES = [
    ("cookie_castle", "Cookie Castle", ("#ffe3c4", "#ffb26b", "#d9822b"), "cupcake"),
    ("pony_picnic", "Pony Picnic", ("#e8dcff", "#b59cff", "#7f62d9"), "puppy"),
    ("harbour_hop", "Harbour Hop", ("#d4f7dc", "#72d68c", "#3c9f57"), "boat"),
]


def render(svg, out, scale):
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(svg)
    try:
        subprocess.run(["rsvg-convert", "--zoom", str(scale), "-o", out, f.name], check=True)
    finally:
        os.unlink(f.name)


def main():
    static = os.path.join(HERE, "fixtures", "static")
    for folder in ("crosspromo", "new_icons"):
        os.makedirs(os.path.join(static, folder), exist_ok=True)
    for name, title, colours, kind in GAMES:
        for suffix, scale in (("", 1), ("-hd", 2)):
            render(promo.banner(title, colours, kind), os.path.join(static, "crosspromo", "v2_%s%s.png" % (name, suffix)), scale)
            render(promo.icon(title, colours, kind), os.path.join(static, "new_icons", "%s%s.png" % (name, suffix)), scale)


if __name__ == "__main__":
    main()
