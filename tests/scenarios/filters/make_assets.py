#!/usr/bin/env python3
"""Makes the filters scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
the picture every filter draws (a square on a border, 12 x 12 texels), the
images the test and mask filters look up by name (mask10.png, dirt.png,
helloworld.png) and the custom filter's fragment shader."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402

TEXELS = 12
INSIDE, BORDER = (230, 180, 40, 255), (50, 100, 210, 255)
DIRT, HELLO = (20, 220, 200, 255), (200, 40, 160, 255)

TINT_SHADER = """varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_tint;
void main() { gl_FragColor = texture2D(KT_Texture0, v_texCoord) * u_tint; }
"""


def picture(x, y):
    return INSIDE if 3 <= x <= 8 and 3 <= y <= 8 else BORDER


def left_half(x, y):
    # Opaque on the left half: what the mask filters keep.
    return (255, 255, 255, 255) if x < TEXELS // 2 else (0, 0, 0, 0)


def main(res):
    assets.write_png(os.path.join(res, "images", "picture.png"), TEXELS, TEXELS, picture)
    assets.write_png(os.path.join(res, "mask10.png"), TEXELS, TEXELS, left_half)
    assets.write_png(os.path.join(res, "dirt.png"), TEXELS, TEXELS, lambda x, y: DIRT)
    assets.write_png(os.path.join(res, "helloworld.png"), TEXELS, TEXELS, lambda x, y: HELLO)
    assets.write_text(os.path.join(res, "shaders", "tint.fsh"), TINT_SHADER)


if __name__ == "__main__":
    main(sys.argv[1])
