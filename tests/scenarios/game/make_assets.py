#!/usr/bin/env python3
"""Makes the sample game's res/ under the scenario's bundle with the game's
own tools (samples/game/tools/), as they make the bundle's res/:
    python3 make_assets.py BUNDLE/res
"""
import os
import subprocess
import sys

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "samples", "game", "tools")

# Each tool and the folder of res/ it writes.
MADE = (
    ("make_images.py", "images"),
    ("make_sounds.py", "sounds"),
    ("make_character.py", os.path.join("bones", "hero")),
    ("make_map.py", "map"),
    ("make_font.py", "fonts"),
    ("make_sparkles.py", os.path.join("particles3d", "sparkle")),
)


def main(res):
    for tool, folder in MADE:
        subprocess.run([sys.executable, os.path.join(TOOLS, tool), os.path.join(res, folder)], check=True)


if __name__ == "__main__":
    main(sys.argv[1])
