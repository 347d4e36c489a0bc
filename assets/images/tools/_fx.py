"""Shared by the generators of this folder: the shelf shadow and the selection glow of a tool,
made from the tool's own drawing so that tool, shadow and glow register."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../_lib"))
import compose  # noqa: E402

# Drop shadow on the shelf: the silhouette, offset down and right, softened, in translucent ink.
SHADOW = """  <filter id="fx" x="-20%" y="-20%" width="140%" height="140%" color-interpolation-filters="sRGB">
    <feOffset in="SourceAlpha" dx="2" dy="2.5"/>
    <feGaussianBlur stdDeviation="1.6"/>
    <feColorMatrix values="0 0 0 0 0.23  0 0 0 0 0.13  0 0 0 0 0.19  0 0 0 0.45 0"/>
  </filter>
"""

# Selection glow: the silhouette grown by a few points and softened, warm yellow outside and
# nearly white close to the tool.
GLOW = """  <filter id="fx" x="-20%" y="-20%" width="140%" height="140%" color-interpolation-filters="sRGB">
    <feMorphology in="SourceAlpha" operator="dilate" radius="3.2" result="wide"/>
    <feGaussianBlur in="wide" stdDeviation="2.2" result="wideSoft"/>
    <feColorMatrix in="wideSoft" values="0 0 0 0 1  0 0 0 0 0.86  0 0 0 0 0.35  0 0 0 1.3 0" result="outer"/>
    <feMorphology in="SourceAlpha" operator="dilate" radius="1.4" result="near"/>
    <feGaussianBlur in="near" stdDeviation="1" result="nearSoft"/>
    <feColorMatrix in="nearSoft" values="0 0 0 0 1  0 0 0 0 1  0 0 0 0 0.88  0 0 0 1 0" result="inner"/>
    <feMerge><feMergeNode in="outer"/><feMergeNode in="inner"/></feMerge>
  </filter>
"""


def split_svg(text):
    return compose.split_svg(text)


def document(w, h, body):
    return compose.document(w, h, body)


def with_filter(fx, body):
    """`body` drawn through the filter `fx` (its ids prefixed so they never clash with the filter's)."""
    return fx + '  <g filter="url(#fx)">' + compose.prefix_ids(body, "f-") + "</g>"
