"""Shadow and glow of every shelf tool of this folder, from the tool's own drawing.

    python3 tool_fx.gen.py OUTDIR  ->  OUTDIR/images/tools/<tool>_shadow.svg and <tool>_glow.svg
"""
# inputs: ../../_lib

import os
import sys

import _fx

TOOLS = ["shampoo", "shower", "towel", "dryer", "comb", "scissors", "shaver", "magic", "iron", "curly", "loose"]


def main():
    out = os.path.join(sys.argv[1], "images", "tools")
    os.makedirs(out, exist_ok=True)
    for tool in TOOLS:
        with open(tool + ".svg", encoding="utf-8") as f:
            w, h, body = _fx.split_svg(f.read())
        for suffix, fx in (("_shadow", _fx.SHADOW), ("_glow", _fx.GLOW)):
            with open(os.path.join(out, tool + suffix + ".svg"), "w", encoding="utf-8") as f:
                f.write(_fx.document(w, h, _fx.with_filter(fx, body)))


if __name__ == "__main__":
    main()
