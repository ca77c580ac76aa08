#!/usr/bin/env python3
"""Makes the joints scenario's images and font under the bundle's res/:
    python3 make_assets.py BUNDLE/res
an anchor block, a bob, a striped wheel and the TrueType font."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402

WHEEL = 24


def wheel(x, y):
    cx, cy = x - WHEEL / 2 + 0.5, y - WHEEL / 2 + 0.5
    if cx * cx + cy * cy > (WHEEL / 2) ** 2:
        return (0, 0, 0, 0)
    # A stripe from the centre to the right shows the turn.
    return (250, 230, 60, 255) if abs(cy) < 3 and cx > 0 else (200, 60, 60, 255)


def main(res):
    images = os.path.join(res, "images")
    assets.write_png(os.path.join(images, "anchor.png"), 8, 8, assets.framed(8, 8, (90, 90, 110), (40, 40, 50), 1))
    assets.write_png(os.path.join(images, "bob.png"), 16, 16, assets.framed(16, 16, (70, 150, 230), (20, 50, 110), 2))
    assets.write_png(os.path.join(images, "wheel.png"), WHEEL, WHEEL, wheel)
    assets.copy_ttf(os.path.join(res, "fonts", "kite.ttf"))


if __name__ == "__main__":
    main(sys.argv[1])
