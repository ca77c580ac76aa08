#!/usr/bin/env python3
"""Makes the alert-during-a-transition scenario's assets under the bundle's
res/ folder:
    python3 make_assets.py BUNDLE/res
the pictures of the two screens' panels, which the fade goes between (the
alert draws its texts in the system font)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402


def main(res):
    assets.write_png(os.path.join(res, "lobby.png"), 400, 40, assets.framed(400, 40, (230, 140, 20), (120, 60, 0), 3))
    assets.write_png(os.path.join(res, "match.png"), 300, 40, assets.framed(300, 40, (40, 170, 90), (230, 240, 230), 4))


if __name__ == "__main__":
    main(sys.argv[1])
