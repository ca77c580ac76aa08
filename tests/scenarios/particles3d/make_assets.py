#!/usr/bin/env python3
"""Makes the particles3d scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
two particle scripts in res/fx/scripts/, their materials in
res/fx/materials/ and their textures in res/fx/textures/, the layout the
loader expects beside a scripts folder."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402

# A script: one technique, a point emitter that stands still, so every
# particle of the quota sits where the system is.
SCRIPT = """// %(comment)s
system %(name)s
{
    technique main
    {
        material %(material)s
        visual_particle_quota %(quota)d
        default_particle_width %(size)d
        default_particle_height %(size)d
        default_particle_depth %(size)d
        renderer Billboard
        {
        }
        emitter Point
        {
            emission_rate %(rate)d
            velocity 0
            time_to_live 100
            colour %(colour)s
        }
    }
}
"""

MATERIALS = """material ScenarioGlow
{
    technique
    {
        pass
        {
            scene_blend add
            depth_check off
            texture_unit
            {
                texture glow.png
            }
        }
    }
}

material ScenarioRing
{
    technique
    {
        pass
        {
            scene_blend alpha_blend
            depth_check off
            texture_unit
            {
                texture ring.png
            }
        }
    }
}
"""


def glow(x, y):
    # Red, brighter towards the middle in steps of four texels; the three
    # particles of the quota, added on one place, make it three times this.
    step = min(x, y, 15 - x, 15 - y) // 4
    return (30 + 20 * step, 0, 0, 255)


def ring(x, y):
    # A yellow ring two texels wide, clear inside and out.
    d = (x - 7.5) ** 2 + (y - 7.5) ** 2
    return (250, 220, 40, 255) if 25 <= d <= 56 else (0, 0, 0, 0)


def main(res):
    fx = os.path.join(res, "fx")
    assets.write_text(os.path.join(fx, "scripts", "glow.pu"), SCRIPT % {
        "comment": "Red glow added to what is below.", "name": "glow", "material": "ScenarioGlow",
        "quota": 3, "size": 64, "rate": 30, "colour": "1 1 1 1"})
    assets.write_text(os.path.join(fx, "scripts", "ring.pu"), SCRIPT % {
        "comment": "A ring blended over what is below.", "name": "ring", "material": "ScenarioRing",
        "quota": 1, "size": 80, "rate": 10, "colour": "1 1 1 1"})
    assets.write_text(os.path.join(fx, "materials", "scenario.material"), MATERIALS)
    assets.write_png(os.path.join(fx, "textures", "glow.png"), 16, 16, glow)
    assets.write_png(os.path.join(fx, "textures", "ring.png"), 16, 16, ring)


if __name__ == "__main__":
    main(sys.argv[1])
