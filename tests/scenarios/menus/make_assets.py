#!/usr/bin/env python3
"""Makes the menus scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
a button (normal and pressed), a touch mark and a TrueType font."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402

BUTTON_W, BUTTON_H = 96, 40



def mark(x, y):
    # A small cross, where a touch landed.
    return (255, 255, 255, 255) if abs(x - 4) < 1 or abs(y - 4) < 1 else (0, 0, 0, 0)


def main(res):
    assets.write_png(os.path.join(res, "images", "button.png"), BUTTON_W, BUTTON_H, assets.framed(BUTTON_W, BUTTON_H, (70, 170, 90), (20, 60, 30), 3))
    assets.write_png(os.path.join(res, "images", "button-pressed.png"), BUTTON_W, BUTTON_H,
                     assets.framed(BUTTON_W, BUTTON_H, (230, 200, 60), (90, 70, 10), 3))
    assets.write_png(os.path.join(res, "images", "mark.png"), 9, 9, mark)
    assets.copy_ttf(os.path.join(res, "fonts", "kite.ttf"))


if __name__ == "__main__":
    main(sys.argv[1])
