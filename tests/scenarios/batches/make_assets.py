#!/usr/bin/env python3
"""Makes the batches scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
the one texture every sprite of the scenario shows: 2 x 2 opaque white
texels."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402


def main(res):
    assets.write_png(os.path.join(res, "images", "cell.png"), 2, 2, lambda x, y: (255, 255, 255, 255))


if __name__ == "__main__":
    main(sys.argv[1])
