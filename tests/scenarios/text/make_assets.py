#!/usr/bin/env python3
"""Makes the text scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
the chat panel the texts sit on, a rounded dark box with a light rim."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402

PANEL_W, PANEL_H, RADIUS = 440, 60, 12


def panel(x, y):
    # Distance past the rounded corner's centre, 0 along the straight edges.
    dx = max(RADIUS - x, x - (PANEL_W - 1 - RADIUS), 0)
    dy = max(RADIUS - y, y - (PANEL_H - 1 - RADIUS), 0)
    d = (dx * dx + dy * dy) ** 0.5
    if d > RADIUS:
        return (0, 0, 0, 0)
    if d > RADIUS - 2 or x < 2 or y < 2 or x > PANEL_W - 3 or y > PANEL_H - 3:
        return (120, 140, 190, 255)
    return (44, 52, 80, 255)


def main(res):
    assets.write_png(os.path.join(res, "images", "panel.png"), PANEL_W, PANEL_H, panel)


if __name__ == "__main__":
    main(sys.argv[1])
