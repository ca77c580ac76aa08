#!/usr/bin/env python3
"""Draws the sample game's images (res/images/*.png) from code, so the
bundle holds nothing made elsewhere. Run from anywhere:
    python3 samples/game/tools/make_images.py [OUTPUT_FOLDER]
(default: samples/game/res/images).
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "res", "images")


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def output_folder(argv, default):
    """The folder a tool writes to: its first argument, else its default;
    made when missing."""
    out = os.path.abspath(argv[1] if len(argv) > 1 else default)
    os.makedirs(out, exist_ok=True)
    return out


def write_text(path, text):
    """Writes a text file in UTF-8 with line feeds, the same on every host."""
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def kite(x, y, size=64):
    # A diamond with a darker cross, on a clear background.
    cx, cy = size / 2 - 0.5, size / 2 - 0.5
    dx, dy = abs(x - cx), abs(y - cy) * 0.8
    if dx + dy > size / 2 - 2:
        return (0, 0, 0, 0)
    if abs(x - cx) < 1.5 or abs(y - cy * 0.8) < 1.5:
        return (150, 40, 40, 255)
    return (230, 80, 60, 255) if (x < cx) == (y < cy) else (250, 200, 60, 255)


def sky(x, y, size=32):
    # A vertical gradient tile from dusk violet to deep blue.
    t = y / (size - 1)
    return (int(70 - 50 * t), int(40 - 10 * t), int(90 - 30 * t), 255)


def sun(x, y, size=64):
    # A sun with a paler core and eight rays, so that its turning shows.
    cx = cy = size / 2 - 0.5
    r = math.hypot(x - cx, y - cy)
    if r < 9:
        return (255, 240, 172, 255)
    if r < 18:
        return (255, 190, 60, 255)
    angle = math.degrees(math.atan2(y - cy, x - cx)) % 45
    if 20 <= r <= 31 and min(angle, 45 - angle) <= 20 * (31 - r) / 11 * 0.5:
        return (255, 170, 50, 255)
    return (0, 0, 0, 0)


def cloud(x, y, width=96, height=48):
    # Three overlapping puffs of plain white.
    puffs = ((30, 30, 18), (50, 22, 22), (70, 30, 18))
    for cx, cy, r in puffs:
        if math.hypot(x - cx, y - cy) <= r:
            return (250, 250, 255, 255)
    if 12 <= x <= 84 and 30 <= y <= 46:
        return (250, 250, 255, 255)
    return (0, 0, 0, 0)



def crate(x, y, size=16):
    # A wooden box with a dark rim: what a touch drops from the sky.
    if x < 1 or y < 1 or x > size - 2 or y > size - 2:
        return (70, 40, 10, 255)
    return (170, 110, 50, 255)


def button(x, y, width=96, height=32, fill=(40, 110, 200)):
    # A rounded bar with a light rim: the menus' buttons (pressed: darker).
    r = 8
    cx = min(max(x, r), width - 1 - r)
    cy = min(max(y, r), height - 1 - r)
    d = math.hypot(x - cx, y - cy)
    if d > r:
        return (0, 0, 0, 0)
    if d > r - 2 or x < 2 or y < 2 or x > width - 3 or y > height - 3:
        return (230, 240, 255, 255)
    return fill + (255,)


def button_pressed(x, y):
    return button(x, y, fill=(20, 60, 120))


def smooth(shape, x, y, samples=4):
    """The colour of pixel x, y of a shape given as a function of a point
    (fractions allowed), averaged over samples x samples points inside the
    pixel so that round edges are soft."""
    r = g = b = a = 0
    for j in range(samples):
        for i in range(samples):
            pr, pg, pb, pa = shape(x + (i + 0.5) / samples - 0.5, y + (j + 0.5) / samples - 0.5)
            r, g, b, a = r + pr * pa, g + pg * pa, b + pb * pa, a + pa
    if a == 0:
        return (0, 0, 0, 0)
    return (round(r / a), round(g / a), round(b / a), round(a / (samples * samples)))


def segment_distance(px, py, ax, ay, bx, by):
    # How far the point is from the segment a-b.
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def rounded_box_distance(x, y, width, height, r):
    # How far the point lies outside a box of rounded corners (negative inside).
    cx = min(max(x, r - 0.5), width - 0.5 - r)
    cy = min(max(y, r - 0.5), height - 0.5 - r)
    return math.hypot(x - cx, y - cy) - r


def leaf_shape(x, y, size=24):
    # A pale leaf lying along the diagonal, with a darker midrib and stem;
    # the leaves' particles tint it from summer green to autumn orange.
    u = ((x - 11.5) + (y - 11.5)) / math.sqrt(2)   # along the leaf, tip at +
    v = ((x - 11.5) - (y - 11.5)) / math.sqrt(2)   # across it
    stem = segment_distance(u, v, -13.5, 0, -8, 0)
    if stem <= 0.9:
        return (150, 150, 140, 255)
    half = 9.5
    t = u / half
    if abs(t) >= 1:
        return (0, 0, 0, 0)
    width = 6.5 * (1 - t * t) * (1 - 0.25 * t)
    if abs(v) > width:
        return (0, 0, 0, 0)
    if abs(v) < 0.7 and t < 0.85:
        return (165, 165, 150, 255)
    # Side veins: faint lines running out from the midrib towards the tip.
    if abs(((u - abs(v) * 0.9) % 4.0) - 2.0) < 0.45 and abs(v) < width - 1:
        return (205, 205, 190, 255)
    if abs(v) > width - 1.0:
        return (215, 215, 200, 255)
    return (250, 250, 240, 255)


def leaf(x, y):
    return smooth(leaf_shape, x, y)


WIDGET_RIM = (230, 240, 255, 255)
WIDGET_HOLLOW = (16, 24, 48, 255)


def check_box_shape(x, y, size=24):
    # The check box's frame: a dark hollow in a light rounded rim.
    d = rounded_box_distance(x, y, size, size, 5)
    if d > 0:
        return (0, 0, 0, 0)
    if d > -2:
        return WIDGET_RIM
    return WIDGET_HOLLOW


def check_box(x, y):
    return smooth(check_box_shape, x, y)


def check_box_tick_shape(x, y):
    # The tick drawn in the frame when the box is checked: a green stroke
    # with a dark edge, so it reads on the light rim too.
    d = min(segment_distance(x, y, 6, 12.5, 10, 17),
            segment_distance(x, y, 10, 17, 18, 6.5))
    if d > 3.2:
        return (0, 0, 0, 0)
    if d > 2.1:
        return (20, 70, 30, 255)
    return (120, 225, 90, 255)


def check_box_tick(x, y):
    return smooth(check_box_tick_shape, x, y)


def capsule(x, y, fill, width=36, height=12):
    # A bar with round ends and a light rim, filled by fill(y) inside: the
    # slider's track and its filled part.
    d = rounded_box_distance(x, y, width, height, height / 2)
    if d > 0:
        return (0, 0, 0, 0)
    if d > -1.5:
        return WIDGET_RIM
    return fill(min(max((y - 2) / (height - 4), 0), 1))


def slider_track(x, y):
    # The empty track: dark inside.
    return smooth(lambda px, py: capsule(px, py, lambda t: WIDGET_HOLLOW), x, y)


def slider_bar(x, y):
    # The track's filled part, left of the ball: warm, lighter along its top.
    return smooth(lambda px, py: capsule(px, py, lambda t: (255, int(215 - 80 * t), int(90 - 50 * t), 255)), x, y)


def slider_ball_shape(x, y, size=20):
    # The slider's ball: a light knob with a blue rim and a shine.
    c = size / 2 - 0.5
    r = math.hypot(x - c, y - c)
    if r > size / 2 - 0.5:
        return (0, 0, 0, 0)
    if r > size / 2 - 2.5:
        return (30, 80, 170, 255)
    if math.hypot(x - (c - 3), y - (c - 3)) < 2.5:
        return (255, 255, 255, 255)
    t = (y + 2) / size
    return (int(245 - 40 * t), int(248 - 35 * t), 255, 255)


def slider_ball(x, y):
    return smooth(slider_ball_shape, x, y)


def main(out=OUT):
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "kite.png"), 64, 64, kite)
    write_png(os.path.join(out, "sky.png"), 32, 32, sky)
    write_png(os.path.join(out, "sun.png"), 64, 64, sun)
    write_png(os.path.join(out, "cloud.png"), 96, 48, cloud)
    write_png(os.path.join(out, "leaf.png"), 24, 24, leaf)
    write_png(os.path.join(out, "crate.png"), 16, 16, crate)
    write_png(os.path.join(out, "button.png"), 96, 32, button)
    write_png(os.path.join(out, "button-pressed.png"), 96, 32, button_pressed)
    write_png(os.path.join(out, "check-box.png"), 24, 24, check_box)
    write_png(os.path.join(out, "check-box-tick.png"), 24, 24, check_box_tick)
    write_png(os.path.join(out, "slider-track.png"), 36, 12, slider_track)
    write_png(os.path.join(out, "slider-bar.png"), 36, 12, slider_bar)
    write_png(os.path.join(out, "slider-ball.png"), 20, 20, slider_ball)


if __name__ == "__main__":
    main(*sys.argv[1:2])
