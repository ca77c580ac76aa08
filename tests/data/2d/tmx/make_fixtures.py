#!/usr/bin/env python3
"""Writes the TMX fixtures of tests/2d: a tileset image (tiles.png: 4 x 2
tiles of 16 x 16 pixels, each one colour but tile 5, whose quadrants are red,
green / blue, yellow so flips show), its external tileset (tiles.tsx), and one
map a layer encoding and orientation. Every map is first written here as a
plain TMX document and then loaded and saved again by the Tiled editor
(`tiled --export-map`, Debian's tiled package), so the committed maps are
what the editor writes. The hostile files under bad/ are written here only.
Run from anywhere; the outputs are committed next to this script."""

import base64
import gzip
import os
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TILE = 16
COLUMNS, ROWS = 4, 2
RED, GREEN, BLUE, YELLOW, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (255, 255, 255)
QUADRANTS = (RED, GREEN, BLUE, YELLOW)  # top-left, top-right, bottom-left, bottom-right
# Tile ids 0..7 (GIDs 1..8 with first GID 1).
TILES = [RED, GREEN, BLUE, YELLOW, QUADRANTS, WHITE, RED, GREEN]

H, V, D = 0x80000000, 0x40000000, 0x20000000
# The 4 x 3 cells of the orthogonal maps, top row first.
ORTHO_GIDS = [
    1, 2, 3, 4,
    5, 0, 5 | H, 5 | V,
    5 | D, 5 | H | D, 5 | H | V | D, 6,
]


def png(width, height, pixel):
    rows = b''
    for y in range(height):
        rows += b'\0' + b''.join(bytes(pixel(x, y)) + b'\xff' for x in range(width))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def tile_pixel(x, y):
    tile = TILES[(y // TILE) * COLUMNS + x // TILE]
    if isinstance(tile[0], tuple):
        lx, ly = x % TILE, y % TILE
        return tile[(ly >= TILE // 2) * 2 + (lx >= TILE // 2)]
    return tile


def encode(gids, encoding):
    raw = b''.join(struct.pack('<I', g) for g in gids)
    if encoding == 'csv':
        return ' encoding="csv"', ','.join(str(g) for g in gids)
    if encoding == 'base64':
        return ' encoding="base64"', base64.b64encode(raw).decode()
    if encoding == 'zlib':
        return ' encoding="base64" compression="zlib"', base64.b64encode(zlib.compress(raw)).decode()
    if encoding == 'gzip':
        return ' encoding="base64" compression="gzip"', base64.b64encode(gzip.compress(raw, mtime=0)).decode()
    return '', ''.join('<tile gid="%d"/>' % g for g in gids)


def tileset_xml():
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<tileset version="1.10" name="tiles" tilewidth="16" tileheight="16" tilecount="8" columns="4">\n'
            ' <image source="tiles.png" width="64" height="32"/>\n'
            ' <tile id="4"><properties><property name="kind" value="quadrants"/></properties></tile>\n'
            ' <tile id="5"><properties><property name="kind" value="white"/>'
            '<property name="solid" value="true"/></properties></tile>\n'
            '</tileset>\n')


def map_xml(orientation, width, height, tw, th, layers, extra='', objects=''):
    attributes = ''
    if orientation == 'hexagonal':
        attributes = ' hexsidelength="%d" staggeraxis="x" staggerindex="odd"' % (tw // 2)
    elif orientation == 'staggered':
        attributes = ' staggeraxis="y" staggerindex="odd"'
    body = ''
    for name, gids, encoding, more in layers:
        attrs, data = encode(gids, encoding)
        body += (' <layer name="%s" width="%d" height="%d"%s>\n%s  <data%s>%s</data>\n </layer>\n' %
                 (name, width, height, more, extra if name == layers[0][0] else '', attrs, data))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.10" orientation="%s" renderorder="right-down" width="%d" height="%d" '
            'tilewidth="%d" tileheight="%d" infinite="0"%s>\n'
            ' <properties><property name="title" value="fixture"/></properties>\n'
            ' <tileset firstgid="1" source="tiles.tsx"/>\n%s%s</map>\n' %
            (orientation, width, height, tw, th, attributes, body, objects))


OBJECTS = (' <objectgroup name="things">\n'
           '  <properties><property name="layer" value="front"/></properties>\n'
           '  <object id="1" name="spawn" type="start" x="16" y="8" width="16" height="8">\n'
           '   <properties><property name="speed" value="3"/></properties>\n'
           '  </object>\n'
           '  <object id="2" x="0" y="0" width="4" height="4"/>\n'
           '  <object id="3" name="fence" x="32" y="16"><polygon points="0,0 16,0 16,8"/></object>\n'
           '  <object id="4" name="path" x="8" y="40"><polyline points="0,0 8,-8"/></object>\n'
           '  <object id="5" name="spawn" x="48" y="0" width="1" height="1"/>\n'
           ' </objectgroup>\n')


def tiled_export(source, target):
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', XDG_RUNTIME_DIR=tempfile.gettempdir())
    subprocess.run(['tiled', '--export-map', 'tmx', source, target], check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    image = png(COLUMNS * TILE, ROWS * TILE, tile_pixel)
    with open(os.path.join(HERE, 'tiles.png'), 'wb') as f:
        f.write(image)
    with open(os.path.join(HERE, 'tiles.tsx'), 'w') as f:
        f.write(tileset_xml())
    # A tileset kept in a folder of its own, its image beside it: the image
    # is found from the tileset's folder, as the map editor finds it.
    nested = os.path.join(HERE, 'tilesets')
    os.makedirs(nested, exist_ok=True)
    with open(os.path.join(nested, 'nested.png'), 'wb') as f:
        f.write(image)
    with open(os.path.join(nested, 'nested.tsx'), 'w') as f:
        f.write(tileset_xml().replace('name="tiles"', 'name="nested"').replace('"tiles.png"', '"nested.png"'))
    # One written relative to the map's folder, as earlier tools did.
    with open(os.path.join(nested, 'legacy.tsx'), 'w') as f:
        f.write(tileset_xml().replace('name="tiles"', 'name="legacy"'))

    props = '  <properties><property name="depth" value="2"/></properties>\n'
    maps = {}
    for encoding in ('csv', 'base64', 'zlib', 'gzip', 'xml'):
        maps['ortho-%s.tmx' % encoding] = map_xml('orthogonal', 4, 3, 16, 16, [
            ('ground', ORTHO_GIDS, encoding, ''),
            ('hidden', [2] * 12, encoding, ' visible="0"'),
            ('top', [0] * 11 + [7], encoding, ' opacity="0.5" offsetx="0"'),
        ], props, OBJECTS if encoding == 'csv' else '')
    two_by_two = [1, 2, 3, 4]
    maps['iso.tmx'] = map_xml('isometric', 2, 2, 32, 16, [('ground', two_by_two, 'csv', '')])
    maps['hex.tmx'] = map_xml('hexagonal', 2, 2, 16, 16, [('ground', two_by_two, 'csv', '')])
    maps['staggered.tmx'] = map_xml('staggered', 2, 2, 16, 16, [('ground', two_by_two, 'csv', '')])

    # The sources sit next to the tileset so the editor keeps its reference
    # relative to the map's folder.
    for name, text in maps.items():
        source = os.path.join(HERE, 'source-' + name)
        with open(source, 'w') as f:
            f.write(text)
        try:
            tiled_export(source, os.path.join(HERE, name))
        finally:
            os.remove(source)

    bad = os.path.join(HERE, 'bad')
    os.makedirs(bad, exist_ok=True)
    # A tileset file that names itself, and one that names another file.
    with open(os.path.join(bad, 'loop.tsx'), 'w') as f:
        f.write('<tileset name="loop" tilewidth="16" tileheight="16">'
                '<tileset firstgid="50" source="loop.tsx"/><image source="../tiles.png"/></tileset>\n')
    with open(os.path.join(bad, 'loop.tmx'), 'w') as f:
        f.write('<map orientation="orthogonal" width="1" height="1" tilewidth="16" tileheight="16">'
                '<tileset firstgid="1" source="loop.tsx"/>'
                '<layer name="l" width="1" height="1"><data encoding="csv">1</data></layer></map>\n')
    # A map whose tileset lies outside its folder.
    with open(os.path.join(bad, 'escape.tmx'), 'w') as f:
        f.write('<map orientation="orthogonal" width="1" height="1" tilewidth="16" tileheight="16">'
                '<tileset firstgid="1" source="../tiles.tsx"/>'
                '<layer name="l" width="1" height="1"><data encoding="csv">1</data></layer></map>\n')


if __name__ == '__main__':
    main()
