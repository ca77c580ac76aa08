#!/usr/bin/env python3
"""Makes the activity indicator scenario's assets under the bundle's res/
folder:
    python3 make_assets.py BUNDLE/res
the picture of a panel of the game's, which the indicator is drawn over."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402


def main(res):
    assets.write_png(os.path.join(res, "panel.png"), 160, 100, assets.framed(160, 100, (40, 110, 170), (230, 230, 240), 4))


if __name__ == "__main__":
    main(sys.argv[1])
