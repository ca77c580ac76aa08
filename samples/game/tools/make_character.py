#!/usr/bin/env python3
"""Writes the sample game's animated character, a small walker, as a bones
skeleton (skeleton.xml), its texture atlas (texture.xml) and the atlas image
(texture.png), all from code, byte for byte the same on every run. Run from
anywhere:
    python3 samples/game/tools/make_character.py [OUTPUT_FOLDER]
(default: samples/game/res/bones/hero). The tests' own copy in
tests/data/app/bones/hero is the walker without its eye.

The walker has a body, an arm hung from its shoulder and an eye with two
displays, open and shut. Its clip "walk" (one second at ten frames a second)
carries the body 40 points to the right and back, swinging the arm and
blinking twice, with frame events "step" at the start and "stride" half-way.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
from make_images import write_png  # noqa: E402  (the sample's one PNG writer)

DEFAULT_OUT = os.path.join(HERE, "..", "res", "bones", "hero")

ATLAS_SIZE = 64
# name: (x, y, width, height, colour) in the atlas image.
PARTS = {
    "hero/body": (0, 0, 24, 40, (40, 200, 90, 255)),
    "hero/arm": (32, 0, 8, 24, (240, 140, 30, 255)),
    "hero/eye-open": (48, 0, 4, 4, (250, 250, 250, 255)),
    "hero/eye-shut": (48, 8, 4, 2, (30, 30, 30, 255)),
}
# The eye's place on the body, and the body's x at the eye's frames (its
# walk tweens 0 -> 40 over frames 0-5, then back).
EYE = (-5, -35)
BODY_X = {0: 0, 4: 32, 5: 40, 9: 8}


def atlas_pixel(x, y):
    for px, py, w, h, colour in PARTS.values():
        if px <= x < px + w and py <= y < py + h:
            return colour
    return (0, 0, 0, 0)


def transform(x=0, y=0, skew=0, px=None, py=None):
    pivot = "" if px is None else ' pX="%g" pY="%g"' % (px, py)
    return '<transform x="%g" y="%g" skX="%g" skY="%g" scX="1" scY="1"%s/>' % (x, y, skew, skew, pivot)


def eye_frame(at, duration, display):
    # Timeline frames are posed in armature space: the eye rides on the body.
    return ('    <frame duration="%d" tweenEasing="0" displayIndex="%d">' % (duration, display)
            + transform(BODY_X[at] + EYE[0], EYE[1]) + '</frame>')


def skeleton_xml():
    # Armature y grows downward: the arm hangs from a shoulder 32 points up.
    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<bones name="hero" version="2.3" frameRate="10">',
        ' <armature name="hero">',
        '  <bone name="body">' + transform() + '</bone>',
        '  <bone name="arm" parent="body">' + transform(4, -32) + '</bone>',
        '  <bone name="eye" parent="body">' + transform(*EYE) + '</bone>',
        '  <skin name="">',
        '   <slot name="body" parent="body" z="0"><display name="hero/body" type="image">'
        + transform(px=12, py=40) + '</display></slot>',
        '   <slot name="arm" parent="arm" z="1"><display name="hero/arm" type="image">'
        + transform(px=4, py=0) + '</display></slot>',
        '   <slot name="eye" parent="eye" z="2">'
        '<display name="hero/eye-open" type="image">' + transform(px=2, py=2) + '</display>'
        '<display name="hero/eye-shut" type="image">' + transform(px=2, py=1) + '</display></slot>',
        '  </skin>',
        '  <animation name="walk" duration="10" loop="0" fadeInTime="0">',
        '   <frame duration="5" event="step"/><frame duration="5" event="stride"/>',
        '   <timeline name="body">',
        '    <frame duration="5" tweenEasing="0">' + transform(0, 0) + '</frame>',
        '    <frame duration="5" tweenEasing="0">' + transform(40, 0) + '</frame>',
        '   </timeline>',
        '   <timeline name="arm">',
        '    <frame duration="5" tweenEasing="0">' + transform(0, 0, -30) + '</frame>',
        '    <frame duration="5" tweenEasing="0">' + transform(0, 0, 30) + '</frame>',
        '   </timeline>',
        '   <timeline name="eye">',
        eye_frame(0, 4, 0), eye_frame(4, 1, 1), eye_frame(5, 4, 0), eye_frame(9, 1, 1),
        '   </timeline>',
        '  </animation>',
        ' </armature>',
        '</bones>',
        '',
    ])


def texture_xml():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<TextureAtlas name="hero" imagePath="texture.png">']
    for name, (x, y, w, h, _) in PARTS.items():
        lines.append(' <SubTexture name="%s" x="%d" y="%d" width="%d" height="%d"/>' % (name, x, y, w, h))
    lines += ['</TextureAtlas>', '']
    return "\n".join(lines)


def main(argv):
    out = os.path.abspath(argv[1] if len(argv) > 1 else DEFAULT_OUT)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "skeleton.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write(skeleton_xml())
    with open(os.path.join(out, "texture.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write(texture_xml())
    write_png(os.path.join(out, "texture.png"), ATLAS_SIZE, ATLAS_SIZE, atlas_pixel)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
