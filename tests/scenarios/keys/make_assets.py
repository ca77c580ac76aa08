#!/usr/bin/env python3
"""Makes the keys scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
the TrueType font its fields, boxes and bands are drawn with."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402


def main(res):
    assets.copy_ttf(os.path.join(res, "fonts", "kite.ttf"))


if __name__ == "__main__":
    main(sys.argv[1])
