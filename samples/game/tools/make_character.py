#!/usr/bin/env python3
"""Writes the sample game's hero, a small walker, as a bones skeleton
(skeleton.xml), its texture atlas (texture.xml) and the atlas image
(texture.png), all from code, byte for byte the same on every run. Run from
anywhere:
    python3 samples/game/tools/make_character.py [OUTPUT_FOLDER]
(default: samples/game/res/bones/hero). The tests' own copy in
tests/data/app/bones/hero is an older, simpler walker.

The hero (armature "hero") stands 55 points tall, facing right, its feet on
the armature's origin. Its bones: "body" at the hips, "head" on the neck,
"armBack" and "armFront" from the shoulders, "legBack" and "legFront" from
the hips, "eye" on the head and "hand" at the front arm's end. Its clips:
  walk  a loop of 1.6 s: two strides, legs and arms swinging in opposition,
        the body bobbing at each step; a frame event "footstep" at each
        foot's strike; the feet move back at WALK_SPEED points a second, so
        a walker carried forward at that speed keeps its feet on the ground;
  idle  a loop of 2 s: breathing, the arms hanging.
The slot "eye" switches between "hero/eye-open" and "hero/eye-shut" (a
blink) in both clips. The slot "hand" has two displays, "hero/flag" and
"hero/flower"; its bone's timelines are empty, so the clips move it with the
arm and leave its display to the script.

The skeleton format poses bones and timeline frames in armature space (y
grows downward, angles in degrees turn clockwise): the tool poses each bone
by its angle and finds where it sits from its parent's pose.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
from make_images import output_folder, write_png, write_text  # noqa: E402  (the sample's file writers)

DEFAULT_OUT = os.path.join(HERE, "..", "res", "bones", "hero")

FRAME_RATE = 20
LEG = 19.0          # hip to sole
ARM = 12.0          # shoulder to hand
STRIDE_FRAMES = 16  # one stride: a step of each foot
WALK_FRAMES = 2 * STRIDE_FRAMES
IDLE_FRAMES = 40
KEY_EVERY = 2       # a key frame every this many frames
LEG_SWING = 25.0
ARM_SWING = 22.0
# How fast a stance foot moves back: it goes from LEG sin(LEG_SWING) in front
# of the hips to as far behind in half a stride.
WALK_SPEED = 2 * LEG * math.sin(math.radians(LEG_SWING)) / (STRIDE_FRAMES / 2 / FRAME_RATE)

SKIN = (246, 206, 168)
HAIR = (92, 56, 30)
TUNIC = (56, 180, 96)
SLEEVE = (46, 156, 82)
TROUSERS = (52, 64, 118)
SHOE = (84, 52, 30)
DARK = (34, 30, 44)


def tint(colour, amount=1.0, alpha=255):
    return tuple(max(0, min(255, int(round(c * amount)))) for c in colour) + (alpha,)


# The images: name -> (width, height, pivot x, pivot y, drawer). The pivot is
# the image point on the bone's origin (image y grows downward).
def leg(x, y, shade=1.0):
    if y >= 16 and x <= 8 and not (y == 16 and x >= 7):
        return tint(SHOE, shade)
    if 1 <= x <= 6 and y < 17:
        return tint(TROUSERS, shade * (1.08 if x <= 2 else 1.0))
    return (0, 0, 0, 0)


def arm(x, y, shade=1.0):
    if y >= 10:
        return tint(SKIN, shade) if math.hypot(x - 2, y - 12.5) <= 2.6 else (0, 0, 0, 0)
    if x <= 4:
        return tint(SLEEVE, shade * (1.1 if x == 1 else 1.0))
    return (0, 0, 0, 0)


def body(x, y):
    # A tunic, wider at the hem, with a belt and a lit front edge.
    half = 5.0 + 2.0 * y / 21
    if abs(x - 7) > half or (y < 2 and abs(x - 7) > half - 2 + y):
        return (0, 0, 0, 0)
    if 15 <= y <= 16:
        return (96, 60, 28, 255) if abs(x - 10) > 1 else (220, 190, 70, 255)
    return tint(TUNIC, 1.12 if x - 7 > half - 2 else 1.0)


def head(x, y):
    cx, cy = 8.5, 8.5
    d = math.hypot(x - cx, y - cy)
    if d > 8.2:
        # An ear-side tuft of hair above and behind.
        return tint(HAIR) if (x <= 3 and 3 <= y <= 9 and d <= 9.2) else (0, 0, 0, 0)
    if y < 5 - (x - 8) * 0.25 or (x < 6 and y < 10):
        return tint(HAIR, 1.1 if y < 2 else 1.0)
    if 12 <= x <= 14 and y == 12:
        return (170, 80, 70, 255)  # the mouth
    if d > 7.2:
        return tint(SKIN, 0.9)
    if math.hypot(x - 12.5, y - 10.5) < 1.6:
        return (246, 170, 150, 255)  # a rosy cheek
    return tint(SKIN)


def eye_open(x, y):
    return tint(DARK) if x >= 1 else (250, 250, 250, 255)


def eye_shut(x, y):
    return tint(DARK)


def flag(x, y):
    if x <= 1:
        return (130, 90, 50, 255) if y >= 1 else (230, 200, 80, 255)
    if 2 <= y <= 10 and x - 2 <= 11 * (1 - abs(y - 6) / 4.5):
        return (226, 62, 62, 255) if (x + y) % 7 else (250, 230, 90, 255)
    return (0, 0, 0, 0)


def flower(x, y):
    if 4 <= x <= 5 and y >= 7:
        return (60, 140, 50, 255)
    if y in (11, 12) and (1 <= x <= 3 or 6 <= x <= 8) and abs(x - 4.5) + (12 - y) * 2 < 6:
        return (84, 164, 62, 255)
    d = math.hypot(x - 4.5, y - 4)
    if d < 1.5:
        return (250, 220, 80, 255)
    if d < 4.2 and math.cos(5 * math.atan2(y - 4, x - 4.5)) > -0.5:
        return (240, 110, 170, 255)
    return (0, 0, 0, 0)


IMAGES = {
    "hero/leg-front": (9, 20, 3.5, 1.5, leg),
    "hero/leg-back": (9, 20, 3.5, 1.5, lambda x, y: leg(x, y, 0.78)),
    "hero/arm-front": (5, 16, 2.5, 2.0, arm),
    "hero/arm-back": (5, 16, 2.5, 2.0, lambda x, y: arm(x, y, 0.78)),
    "hero/body": (15, 22, 7.0, 19.0, body),
    "hero/head": (18, 18, 8.0, 17.0, head),
    "hero/eye-open": (3, 4, 1.5, 2.0, eye_open),
    "hero/eye-shut": (3, 1, 1.5, 0.5, eye_shut),
    "hero/flag": (14, 22, 1.0, 16.0, flag),
    "hero/flower": (10, 16, 4.5, 13.0, flower),
}
ATLAS_WIDTH, ATLAS_HEIGHT = 64, 64


def pack_atlas():
    """Places the images in rows, tallest first, a pixel apart: name -> (x, y)."""
    places, x, y, row = {}, 1, 1, 0
    for name in sorted(IMAGES, key=lambda n: (-IMAGES[n][1], n)):
        width, height = IMAGES[name][:2]
        if x + width + 1 > ATLAS_WIDTH:
            x, y, row = 1, y + row + 1, 0
        places[name] = (x, y)
        x, row = x + width + 1, max(row, height)
    assert y + row <= ATLAS_HEIGHT, "the hero's images do not fit the atlas"
    return places


PLACES = pack_atlas()


def atlas_pixel(x, y):
    for name, (px, py) in PLACES.items():
        width, height, _, _, draw = IMAGES[name]
        if px <= x < px + width and py <= y < py + height:
            return draw(x - px, y - py)
    return (0, 0, 0, 0)


# The bones: name -> (parent, offset from the parent's origin at rest, in the
# parent's frame). Listed parents first.
BONES = [
    ("body", None, (0.0, 0.0)),
    ("legBack", "body", (-1.0, 0.0)),
    ("legFront", "body", (1.0, 0.0)),
    ("armBack", "body", (-1.0, -16.0)),
    ("armFront", "body", (1.0, -16.0)),
    ("head", "body", (0.0, -19.0)),
    ("eye", "head", (5.0, -9.0)),
    ("hand", "armFront", (0.0, ARM)),
]
# The slots, back to front: name, bone, displays.
SLOTS = [
    ("armBack", "armBack", ["hero/arm-back"]),
    ("legBack", "legBack", ["hero/leg-back"]),
    ("legFront", "legFront", ["hero/leg-front"]),
    ("body", "body", ["hero/body"]),
    ("head", "head", ["hero/head"]),
    ("eye", "eye", ["hero/eye-open", "hero/eye-shut"]),
    ("hand", "hand", ["hero/flag", "hero/flower"]),
    ("armFront", "armFront", ["hero/arm-front"]),
]
# The hand item is held tilted forward from the arm.
HAND_TILT = 15.0


class Pose:
    """A pose: the body's place (the hips) and each bone's angle in armature
    space, plus the legs' lengthwise scale (a leg swinging through is drawn
    shorter, as a bent knee)."""

    def __init__(self, hip_y, angles, leg_scale=None):
        self.hip_y = hip_y
        self.angles = angles
        self.leg_scale = leg_scale or {}

    def place(self):
        """Each bone's armature-space (x, y, angle, scale y)."""
        out = {}
        for name, parent, (ox, oy) in BONES:
            angle = self.angles.get(name)
            if parent is None:
                out[name] = (0.0, self.hip_y, angle, 1.0)
                continue
            px, py, pangle, _ = out[parent]
            a = math.radians(pangle)
            x = px + ox * math.cos(a) - oy * math.sin(a)
            y = py + ox * math.sin(a) + oy * math.cos(a)
            if angle is None:
                angle = pangle + (HAND_TILT if name == "hand" else 0.0)
            out[name] = (x, y, angle, self.leg_scale.get(name, 1.0))
        return out


def rest_pose():
    return Pose(-LEG, {"body": 0.0, "head": 0.0, "legBack": 0.0, "legFront": 0.0,
                       "armBack": 4.0, "armFront": -4.0})


def walk_pose(frame):
    # The front leg strikes at frame 0 and the back leg half a stride later;
    # each arm swings against the leg on its side.
    p = 2 * math.pi * frame / STRIDE_FRAMES
    swing = math.cos(p)
    front, back = -LEG_SWING * swing, LEG_SWING * swing
    # The stance leg (the one sweeping back) carries the hips: lowest at a
    # strike, highest as the legs pass.
    hip_y = -LEG * math.cos(math.radians(LEG_SWING * abs(swing)))
    lift = math.sin(p)
    return Pose(hip_y, {
        "body": 4.0 + 1.5 * abs(swing),
        "head": 1.0 - 2.0 * abs(swing),
        "legFront": front,
        "legBack": back,
        "armFront": ARM_SWING * swing,
        "armBack": -ARM_SWING * swing,
    }, {"legFront": 1.0 - 0.14 * max(0.0, -lift), "legBack": 1.0 - 0.14 * max(0.0, lift)})


def idle_pose(frame):
    breath = 0.5 - 0.5 * math.cos(2 * math.pi * frame / IDLE_FRAMES)
    return Pose(-LEG + 0.6 * breath, {
        "body": -1.0 * breath, "head": -2.0 * breath, "legBack": 0.0, "legFront": 0.0,
        "armBack": 4.0 + 3.0 * breath, "armFront": -4.0 - 3.0 * breath,
    })


def transform(x=0.0, y=0.0, angle=0.0, scale_y=1.0, px=None, py=None):
    pivot = "" if px is None else ' pX="%g" pY="%g"' % (px, py)
    return ('<transform x="%.2f" y="%.2f" skX="%.2f" skY="%.2f" scX="1" scY="%.3f"%s/>'
            % (x, y, angle, angle, scale_y, pivot)).replace("-0.00", "0.00")


def timeline(bone, pose_at, frames, eye_shut_at):
    lines = ['   <timeline name="%s">' % bone]
    if bone == "hand":
        # No frames: the hand follows the arm and the script picks its display.
        return ['   <timeline name="hand"/>']
    for start in range(0, frames, KEY_EVERY):
        x, y, angle, scale_y = pose_at(start).place()[bone]
        display = ""
        if bone == "eye":
            display = ' displayIndex="%d"' % (1 if start in eye_shut_at else 0)
        lines.append('    <frame duration="%d" tweenEasing="0"%s>%s</frame>'
                     % (KEY_EVERY, display, transform(x, y, angle, scale_y)))
    return lines + ['   </timeline>']


def animation(name, frames, pose_at, events, eye_shut_at):
    lines = ['  <animation name="%s" duration="%d" loop="0" fadeInTime="0.2">' % (name, frames)]
    if events:
        marks = sorted(events) + [frames]
        lines.append("   " + "".join('<frame duration="%d" event="%s"/>' % (marks[i + 1] - marks[i], events[marks[i]])
                                     for i in range(len(events))))
    for bone, _, _ in BONES:
        lines += timeline(bone, pose_at, frames, eye_shut_at)
    return lines + ['  </animation>']


def skeleton_xml():
    rest = rest_pose().place()
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<bones name="hero" version="2.3" frameRate="%d">' % FRAME_RATE,
             ' <armature name="hero">']
    for name, parent, _ in BONES:
        x, y, angle, scale_y = rest[name]
        parent_attr = ' parent="%s"' % parent if parent else ""
        lines.append('  <bone name="%s"%s>%s</bone>' % (name, parent_attr, transform(x, y, angle, scale_y)))
    lines.append('  <skin name="">')
    for z, (name, bone, displays) in enumerate(SLOTS):
        shown = "".join('<display name="%s" type="image">%s</display>'
                        % (d, transform(px=IMAGES[d][2], py=IMAGES[d][3])) for d in displays)
        lines.append('   <slot name="%s" parent="%s" z="%d">%s</slot>' % (name, bone, z, shown))
    lines.append('  </skin>')
    # A footstep at each strike: the front foot at 0, the back one half a
    # stride later. The eye shuts for a tenth of a second in each clip.
    steps = {f: "footstep" for f in range(0, WALK_FRAMES, STRIDE_FRAMES // 2)}
    lines += animation("walk", WALK_FRAMES, walk_pose, steps, {22})
    lines += animation("idle", IDLE_FRAMES, idle_pose, {}, {30})
    lines += [' </armature>', '</bones>', '']
    return "\n".join(lines)


def texture_xml():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<TextureAtlas name="hero" imagePath="texture.png">']
    for name in IMAGES:
        x, y = PLACES[name]
        width, height = IMAGES[name][:2]
        lines.append(' <SubTexture name="%s" x="%d" y="%d" width="%d" height="%d"/>' % (name, x, y, width, height))
    lines += ['</TextureAtlas>', '']
    return "\n".join(lines)


def main(argv):
    out = output_folder(argv, DEFAULT_OUT)
    write_text(os.path.join(out, "skeleton.xml"), skeleton_xml())
    write_text(os.path.join(out, "texture.xml"), texture_xml())
    write_png(os.path.join(out, "texture.png"), ATLAS_WIDTH, ATLAS_HEIGHT, atlas_pixel)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
