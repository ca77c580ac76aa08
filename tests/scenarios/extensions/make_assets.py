#!/usr/bin/env python3
"""Makes the extensions scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
a button background (stretched by nine-slicing), a slider's track,
progress bar and thumb, and a TrueType font."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402



def thumb(x, y):
    return (240, 240, 240, 255) if (x - 9.5) ** 2 + (y - 9.5) ** 2 <= 90 else (0, 0, 0, 0)


def main(res):
    images = os.path.join(res, "images")
    assets.write_png(os.path.join(images, "button.png"), 30, 30, assets.framed(30, 30, (60, 110, 190), (20, 40, 80), 3))
    assets.write_png(os.path.join(images, "track.png"), 160, 12, assets.framed(160, 12, (80, 80, 100), (30, 30, 40), 3))
    assets.write_png(os.path.join(images, "progress.png"), 160, 12, assets.framed(160, 12, (230, 160, 50), (120, 70, 10), 3))
    assets.write_png(os.path.join(images, "thumb.png"), 20, 20, thumb)
    assets.copy_ttf(os.path.join(res, "fonts", "kite.ttf"))


if __name__ == "__main__":
    main(sys.argv[1])
