#!/usr/bin/env python3
"""Makes the physics scenario's images under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
a crate, a ball and a strip of ground."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402

SIZE = 24


def crate(x, y):
    # Planks with a dark frame and a cross brace.
    if x < 2 or y < 2 or x > SIZE - 3 or y > SIZE - 3 or abs(x - y) < 2:
        return (90, 50, 20, 255)
    return (200, 140, 70, 255)


def ball(x, y):
    cx, cy = x - SIZE / 2 + 0.5, y - SIZE / 2 + 0.5
    d = cx * cx + cy * cy
    if d > (SIZE / 2) ** 2:
        return (0, 0, 0, 0)
    # A stripe shows the ball's turn.
    return (240, 240, 250, 255) if abs(cy) < 3 else (40, 120, 220, 255)


def ground(x, y):
    return (60, 160, 60, 255) if y < 4 else (110, 80, 50, 255)


def main(res):
    assets.write_png(os.path.join(res, "images", "crate.png"), SIZE, SIZE, crate)
    assets.write_png(os.path.join(res, "images", "ball.png"), SIZE, SIZE, ball)
    assets.write_png(os.path.join(res, "images", "ground.png"), 16, 16, ground)


if __name__ == "__main__":
    main(sys.argv[1])
