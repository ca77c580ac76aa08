#!/usr/bin/env python3
"""Writes the sample game's sparkle burst, a 3D particle script with its
material and texture, byte for byte the same on every run. Run from
anywhere:
    python3 samples/game/tools/make_sparkles.py [OUTPUT_FOLDER]
(default: samples/game/res/particles3d/sparkle). It writes, in the layout
the particle loader reads (a script's materials and textures in folders
beside the script's own):
    scripts/sparkle.particle     the system "sparkle"
    materials/sparkle.material   the material "SparkleGlow", added to what is below
    textures/sparkle.png         a soft four-pointed star

The burst: a tenth of a second of sparkles thrown up and out from one point,
falling back as they fade from pale gold to red and shrink, all gone within
a second.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
from make_images import output_folder, write_png, write_text  # noqa: E402  (the sample's file writers)

DEFAULT_OUT = os.path.join(HERE, "..", "res", "particles3d", "sparkle")

SCRIPT = """// A burst of sparkles where a touch lands: thrown up and out, falling back,
// fading from pale gold to red and shrinking as they go.
system sparkle
{
    technique
    {
        material SparkleGlow
        visual_particle_quota 60
        default_particle_width 14
        default_particle_height 14
        default_particle_depth 14
        renderer Billboard
        {
        }
        emitter Point
        {
            duration 0.12
            emission_rate 400
            direction 0 1 0
            angle 75
            velocity dyn_random
            {
                min 60
                max 150
            }
            time_to_live dyn_random
            {
                min 0.5
                max 0.9
            }
            all_particle_dimensions dyn_random
            {
                min 8
                max 18
            }
            colour 1 0.95 0.7 1
        }
        affector LinearForce
        {
            force_vector 0 -220 0
        }
        affector Colour
        {
            time_colour 0 1 0.95 0.7 1
            time_colour 0.5 1 0.75 0.3 1
            time_colour 1 1 0.3 0.1 0
        }
        affector Scale
        {
            xyz_scale -12
        }
    }
}
"""

MATERIAL = """// The sparkles' glow, added to what is below, drawn over the scene's depth.
material SparkleGlow
{
    technique
    {
        pass
        {
            lighting off
            scene_blend add
            depth_check off
            depth_write off
            texture_unit
            {
                texture sparkle.png
            }
        }
    }
}
"""

TEXTURE_SIZE = 32


def sparkle(x, y):
    # A bright core, a soft halo and four thin rays; white, so the particles'
    # colours tint it. Added blending: black is clear.
    c = TEXTURE_SIZE / 2 - 0.5
    dx, dy = abs(x - c) / c, abs(y - c) / c
    r = math.hypot(dx, dy)
    halo = max(0.0, 1 - r) ** 2
    rays = max(0.0, 1 - dx * 6) * max(0.0, 1 - dy) + max(0.0, 1 - dy * 6) * max(0.0, 1 - dx)
    level = min(1.0, halo * 0.8 + rays * 0.7 + (0.6 if r < 0.12 else 0.0))
    v = int(round(255 * level))
    return (v, v, v, v)


def main(argv):
    out = output_folder(argv, DEFAULT_OUT)
    for folder in ("scripts", "materials", "textures"):
        os.makedirs(os.path.join(out, folder), exist_ok=True)
    write_text(os.path.join(out, "scripts", "sparkle.particle"), SCRIPT)
    write_text(os.path.join(out, "materials", "sparkle.material"), MATERIAL)
    write_png(os.path.join(out, "textures", "sparkle.png"), TEXTURE_SIZE, TEXTURE_SIZE, sparkle)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
