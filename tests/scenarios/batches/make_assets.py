#!/usr/bin/env python3
"""Makes the batches scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
the texture every sprite of the full batch shows, 2 x 2 opaque white texels,
and a second one for the field of sprites, 3 x 3 texels fading out from the
middle."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402


def main(res):
    assets.write_png(os.path.join(res, "images", "cell.png"), 2, 2, lambda x, y: (255, 255, 255, 255))
    assets.write_png(os.path.join(res, "images", "dot.png"), 3, 3,
                     lambda x, y: (255, 200, 120, 255 if (x, y) == (1, 1) else 120))


if __name__ == "__main__":
    main(sys.argv[1])
