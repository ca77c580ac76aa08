#!/usr/bin/env python3
"""Makes the bones scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
a knight in res/bones/knight/ as the factory loads a folder: skeleton.xml
(a body, a hand whose weapon slot has three displays, and a clip that
switches them and sends frame events), texture.xml and texture.png."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402

# name: (x, y, width, height) in the atlas.
PARTS = {
    "body": (0, 0, 24, 40),
    "sword": (32, 0, 6, 32),
    "axe": (40, 0, 16, 24),
    "shield": (0, 44, 20, 20),
}
ATLAS = 64

BODY, BODY_EDGE = (60, 90, 200, 255), (20, 30, 90, 255)
BLADE, HILT = (220, 220, 230, 255), (120, 70, 30, 255)
AXE_HEAD, SHIELD, SHIELD_BOSS = (200, 50, 40, 255), (230, 190, 40, 255), (150, 40, 150, 255)
CLEAR = (0, 0, 0, 0)


def part_pixel(name, x, y):
    """The colour of texel (x, y) of a part, y down from its top."""
    w, h = PARTS[name][2], PARTS[name][3]
    if name == "body":
        return BODY_EDGE if x < 2 or y < 2 or x >= w - 2 or y >= h - 2 else BODY
    if name == "sword":
        return HILT if y >= h - 6 else BLADE
    if name == "axe":
        return AXE_HEAD if y < 10 else (HILT if 6 <= x < 10 else CLEAR)
    d = (x - 9.5) ** 2 + (y - 9.5) ** 2
    return SHIELD_BOSS if d < 9 else (SHIELD if d < 100 else CLEAR)


def atlas_pixel(x, y):
    for name, (px, py, w, h) in PARTS.items():
        if px <= x < px + w and py <= y < py + h:
            return part_pixel(name, x - px, y - py)
    return CLEAR


def transform(px=0, py=0, x=0, y=0):
    return '<transform x="%d" y="%d" skX="0" skY="0" scX="1" scY="1" pX="%d" pY="%d"/>' % (x, y, px, py)


def display(name, px, py):
    return '<display name="knight/%s" type="image">%s</display>' % (name, transform(px, py))


# The hand's clip, four frames each at 60 a second: sword, axe, sword,
# shield (with the bone's event "swap"), nothing, axe; round and round.
HAND_FRAMES = [(0, ""), (1, ""), (0, ""), (2, "swap"), (-1, ""), (1, "")]


# Where the hand holds its weapon on the body: top right of its middle.
HAND = {"x": 20, "y": -24}


def skeleton():
    # The clip's frames hold the bone's pose in its parent, as the bone does.
    hand = "".join('<frame duration="4" displayIndex="%d"%s>%s</frame>'
                   % (index, ' event="%s"' % event if event else "", transform(**HAND))
                   for index, event in HAND_FRAMES)
    return """<?xml version="1.0" encoding="UTF-8"?>
<bones name="knight" version="2.3" frameRate="60">
 <armature name="knight">
  <bone name="body">%(origin)s</bone>
  <bone name="hand" parent="body">%(hand)s</bone>
  <skin name="">
   <slot name="body" parent="body" z="0">%(body)s</slot>
   <slot name="weapon" parent="hand" z="1">%(weapons)s</slot>
  </skin>
  <animation name="fight" duration="24" loop="0" fadeInTime="0">
   <frame duration="12" event="step"/><frame duration="12" event="stride"/>
   <timeline name="body"><frame duration="24">%(origin)s</frame></timeline>
   <timeline name="hand">%(frames)s</timeline>
  </animation>
  <animation name="guard" duration="0" loop="1" fadeInTime="0">
   <timeline name="body"><frame duration="0">%(origin)s</frame></timeline>
   <timeline name="hand"><frame duration="0" displayIndex="2">%(hand)s</frame></timeline>
  </animation>
 </armature>
</bones>
""" % {"origin": transform(), "hand": transform(**HAND), "body": display("body", 12, 40),
       "weapons": display("sword", 3, 32) + display("axe", 8, 24) + display("shield", 10, 10), "frames": hand}


def texture_xml():
    parts = "".join(' <SubTexture name="knight/%s" x="%d" y="%d" width="%d" height="%d"/>\n' % ((name,) + box)
                    for name, box in PARTS.items())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<TextureAtlas name="knight" imagePath="texture.png">\n'
            + parts + "</TextureAtlas>\n")


def main(res):
    folder = os.path.join(res, "bones", "knight")
    assets.write_text(os.path.join(folder, "skeleton.xml"), skeleton())
    assets.write_text(os.path.join(folder, "texture.xml"), texture_xml())
    assets.write_png(os.path.join(folder, "texture.png"), ATLAS, ATLAS, atlas_pixel)


if __name__ == "__main__":
    main(sys.argv[1])
