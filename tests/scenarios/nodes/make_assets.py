#!/usr/bin/env python3
"""Makes the nodes scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
the one picture every sprite of the scenario shows, tinted by its sprite:
a 40 x 40 white square in a grey frame."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402

SIDE = 40


def main(res):
    assets.write_png(os.path.join(res, "images", "square.png"), SIDE, SIDE,
                     assets.framed(SIDE, SIDE, (255, 255, 255), (110, 110, 110), 3))


if __name__ == "__main__":
    main(sys.argv[1])
