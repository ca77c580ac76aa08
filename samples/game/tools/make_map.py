#!/usr/bin/env python3
"""Writes the sample game's tile map, a meadow, as a TMX map (meadow.tmx) and
its tileset image (meadow-tiles.png), byte for byte the same on every run.
Run from anywhere:
    python3 samples/game/tools/make_map.py [OUTPUT_FOLDER]
(default: samples/game/res/map).

The map is orthogonal, 30 x 20 tiles of 16 x 16 pixels (the 480 x 320 view).
Its layer "background" holds a range of distant hills and, on the grass,
a few stones and flowers; its layer "ground" fills the bottom three rows with
grass-topped earth, so the ground's top edge is 48 points up (the map
property "groundTop").
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
from make_images import output_folder, write_png, write_text  # noqa: E402  (the sample's file writers)

DEFAULT_OUT = os.path.join(HERE, "..", "res", "map")

TILE = 16
COLUMNS, ROWS = 30, 20
GROUND_ROWS = 3
GROUND_TOP = GROUND_ROWS * TILE

# The tileset's tiles, in the order of their ids (gid = id + 1); the image
# holds them in rows of TILESET_COLUMNS.
TILES = ["grass", "earth", "earth-stone", "deep-earth",
         "hill-fill", "hill-up", "hill-down", "hill-top",
         "stone", "flower-red", "flower-yellow", "tuft",
         "hill-stone", "hill-flower-red", "hill-flower-yellow", "hill-tuft"]
TILESET_COLUMNS = 4
GID = {name: i + 1 for i, name in enumerate(TILES)}

CLEAR = (0, 0, 0, 0)
HILLS = (86, 88, 140)  # the hills, bluish in the dusk haze


def speckle(x, y, seed):
    """A fixed pseudo-random value in 0..1 for a pixel: texture without a
    random generator, so the image is the same on every run."""
    n = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def shade(colour, amount):
    return tuple(max(0, min(255, int(c * amount))) for c in colour) + (255,)


def earth(x, y, stone=False, deep=False):
    base = (120, 78, 44) if not deep else (98, 62, 36)
    if stone:
        # A grey pebble pressed into the earth, lit from the top left.
        d = math.hypot((x - 8.5) / 5.5, (y - 9) / 3.8)
        if d <= 1:
            return shade((150, 148, 140), 1.15 - 0.35 * ((x - 3) + (y - 5)) / 14)
    return shade(base, 0.86 + 0.22 * speckle(x, y, 1 + deep))


def grass(x, y):
    # A grass blade edge along the top (blades of uneven height), earth below.
    blade = 3 + int(3 * speckle(x, 0, 7))
    if y < blade - 2 and x % 3 != 0:
        return CLEAR
    if y < 7:
        return shade((96, 178, 70), 0.9 + 0.25 * speckle(x, y, 3) - 0.04 * y)
    if y < 8:
        return shade((70, 130, 50), 1.0)
    return earth(x, y)


def hill(x, y, colour, kind):
    """A hill tile: filled, rising to the right (up), falling (down), or a
    rounded top; the top edge of the slope tiles and tops is lighter."""
    if kind == "fill":
        edge = -99
    elif kind == "up":
        edge = (TILE - 1) * (1 - math.sin((x + 0.5) / TILE * math.pi / 2))
    elif kind == "down":
        edge = (TILE - 1) * (1 - math.cos((x + 0.5) / TILE * math.pi / 2))
    else:
        edge = TILE - 1 - 12 * math.sin((x + 0.5) / TILE * math.pi)
    if y < edge:
        return CLEAR
    lit = 1.18 if y < edge + 2 else 1.0
    return shade(colour, lit * (0.96 + 0.06 * speckle(x, y, 5)))


def stone(x, y):
    d = math.hypot((x - 8) / 6, (y - 12.5) / 3.6)
    if d > 1:
        return CLEAR
    return shade((140, 138, 132), 1.2 - 0.3 * (y - 9) / 7 - 0.1 * (x - 2) / 12)


def flower(x, y, petals):
    # A stem with two leaves and a five-petalled head.
    if 7 <= x <= 8 and 8 <= y <= 15:
        return (60, 140, 50, 255)
    if (y == 12 and 4 <= x <= 6) or (y == 11 and 9 <= x <= 11):
        return (80, 160, 60, 255)
    d = math.hypot(x - 7.5, y - 5.5)
    if d < 1.6:
        return (250, 220, 90, 255) if petals != (250, 220, 90) else (200, 120, 40, 255)
    if d < 4.2:
        angle = math.atan2(y - 5.5, x - 7.5)
        if math.cos(5 * angle) > -0.4 or d < 2.6:
            return petals + (255,)
    return CLEAR


def tuft(x, y):
    # Three blades of grass leaning outwards.
    for root, lean, height in ((5, -0.35, 7), (8, 0.0, 10), (11, 0.4, 6)):
        top = 15 - height
        if top <= y <= 15 and abs(x - (root + lean * (15 - y))) < 0.9:
            return shade((90, 170, 64), 0.85 + 0.15 * (15 - y) / height)
    return CLEAR


def tile_pixel(name, x, y):
    if name.startswith("hill-") and name[len("hill-"):] not in ("fill", "up", "down", "top"):
        # A stone or a flower in front of the hills: the item over a hill fill.
        item = tile_pixel(name[len("hill-"):], x, y)
        return item if item[3] else hill(x, y, HILLS, "fill")
    if name == "grass":
        return grass(x, y)
    if name == "earth":
        return earth(x, y)
    if name == "earth-stone":
        return earth(x, y, stone=True)
    if name == "deep-earth":
        return earth(x, y, deep=True)
    if name.startswith("hill-"):
        return hill(x, y, HILLS, name[len("hill-"):])
    if name == "stone":
        return stone(x, y)
    if name == "flower-red":
        return flower(x, y, (230, 70, 80))
    if name == "flower-yellow":
        return flower(x, y, (250, 220, 90))
    return tuft(x, y)


def tileset_pixel(x, y):
    index = (y // TILE) * TILESET_COLUMNS + x // TILE
    return tile_pixel(TILES[index], x % TILE, y % TILE)


def hill_range(grid, heights, prefix):
    """Lays a range of hills on the grid: heights[c] is the range's height in
    tiles above the grass at column c. A column higher than its left
    neighbour starts with a rising tile, lower than its right neighbour with
    a falling one, and a column higher than both ends in a rounded top."""
    grass_row = ROWS - GROUND_ROWS
    for c, h in enumerate(heights):
        if h <= 0:
            continue
        left = heights[c - 1] if c > 0 else h
        right = heights[c + 1] if c + 1 < len(heights) else h
        top = grass_row - h
        if left < h and right < h:
            kind = "top"
        elif left < h:
            kind = "up"
        elif right < h:
            kind = "down"
        else:
            kind = "fill"
        grid[top][c] = GID[prefix + kind]
        for row in range(top + 1, grass_row):
            grid[row][c] = GID[prefix + "fill"]


def background_grid():
    grid = [[0] * COLUMNS for _ in range(ROWS)]
    hills = [1, 2, 3, 3, 2, 2, 1, 1, 2, 3, 4, 4, 3, 2, 2, 3, 4, 5, 4, 3, 2, 1, 1, 2, 3, 3, 3, 2, 2, 1]
    hill_range(grid, hills, "hill-")
    # Stones, flowers and tufts on the grass, in the row just above it.
    row = ROWS - GROUND_ROWS - 1
    for column, name in ((2, "tuft"), (5, "flower-red"), (6, "flower-yellow"), (9, "stone"),
                         (13, "tuft"), (17, "flower-yellow"), (20, "stone"), (21, "tuft"),
                         (24, "flower-red"), (27, "tuft"), (28, "flower-yellow")):
        grid[row][column] = GID[("hill-" if grid[row][column] else "") + name]
    return grid


def ground_grid():
    grid = [[0] * COLUMNS for _ in range(ROWS)]
    for c in range(COLUMNS):
        grid[ROWS - 3][c] = GID["grass"]
        grid[ROWS - 2][c] = GID["earth-stone"] if c % 7 == 3 else GID["earth"]
        grid[ROWS - 1][c] = GID["earth-stone"] if c % 11 == 8 else GID["deep-earth"]
    return grid


def layer_xml(name, grid):
    rows = [",".join(str(gid) for gid in row) for row in grid]
    return ([' <layer name="%s" width="%d" height="%d">' % (name, COLUMNS, ROWS),
             '  <data encoding="csv">']
            + [r + ("," if i + 1 < len(rows) else "") for i, r in enumerate(rows)]
            + ['  </data>', ' </layer>'])


def map_xml():
    tileset_rows = len(TILES) // TILESET_COLUMNS
    return "\n".join(
        ['<?xml version="1.0" encoding="UTF-8"?>',
         '<map version="1.0" orientation="orthogonal" renderorder="right-down" width="%d" height="%d" '
         'tilewidth="%d" tileheight="%d">' % (COLUMNS, ROWS, TILE, TILE),
         ' <properties>',
         '  <property name="groundTop" value="%d"/>' % GROUND_TOP,
         ' </properties>',
         ' <tileset firstgid="1" name="meadow" tilewidth="%d" tileheight="%d">' % (TILE, TILE),
         '  <image source="meadow-tiles.png" width="%d" height="%d"/>'
         % (TILESET_COLUMNS * TILE, tileset_rows * TILE),
         ' </tileset>']
        + layer_xml("background", background_grid())
        + layer_xml("ground", ground_grid())
        + ['</map>', ''])


def main(argv):
    out = output_folder(argv, DEFAULT_OUT)
    write_text(os.path.join(out, "meadow.tmx"), map_xml())
    rows = len(TILES) // TILESET_COLUMNS
    write_png(os.path.join(out, "meadow-tiles.png"), TILESET_COLUMNS * TILE, rows * TILE, tileset_pixel)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
