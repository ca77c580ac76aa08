#!/usr/bin/env python3
"""Makes the ui scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
a button (normal and pressed), a check box (box and cross), a slider (bar
and ball), a small icon for the rich text and a TrueType font."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402



def cross(x, y):
    # A diagonal cross inside the box's frame.
    return (250, 250, 250, 255) if 4 <= x <= 19 and (abs(x - y) < 2 or abs(x + y - 23) < 2) else (0, 0, 0, 0)


def ball(x, y):
    return (240, 240, 240, 255) if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 56 else (0, 0, 0, 0)


def main(res):
    images = os.path.join(res, "images")
    assets.write_png(os.path.join(images, "button.png"), 80, 32, assets.framed(80, 32, (70, 170, 90), (20, 60, 30), 2))
    assets.write_png(os.path.join(images, "button-pressed.png"), 80, 32, assets.framed(80, 32, (230, 200, 60), (90, 70, 10), 2))
    assets.write_png(os.path.join(images, "box.png"), 24, 24, assets.framed(24, 24, (60, 60, 90), (200, 200, 220), 2))
    assets.write_png(os.path.join(images, "cross.png"), 24, 24, cross)
    assets.write_png(os.path.join(images, "bar.png"), 120, 10, assets.framed(120, 10, (90, 90, 120), (30, 30, 40), 2))
    assets.write_png(os.path.join(images, "ball.png"), 16, 16, ball)
    assets.write_png(os.path.join(images, "icon.png"), 16, 16, assets.framed(16, 16, (220, 80, 60), (120, 30, 20), 2))
    assets.copy_ttf(os.path.join(res, "fonts", "kite.ttf"))


if __name__ == "__main__":
    main(sys.argv[1])
