#!/usr/bin/env python3
"""Makes the alert scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
the picture of the game's own button (the alerts draw their texts in the
system font)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402


def main(res):
    assets.write_png(os.path.join(res, "button.png"), 100, 40, assets.framed(100, 40, (230, 140, 20), (120, 60, 0), 3))


if __name__ == "__main__":
    main(sys.argv[1])
