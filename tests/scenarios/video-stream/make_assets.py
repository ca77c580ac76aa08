#!/usr/bin/env python3
"""Makes the video stream scenario's clips under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
the video scenario's clips, which the service serves: "pictures.avi" (a
second of solid colour pictures, ten a second, no sound) and "tone.avi"
(the same pictures and a square tone 1.05 s long)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "video"))
import make_assets as video_assets  # noqa: E402


def main(res):
    video_assets.write_avi(os.path.join(res, "video", "pictures.avi"), False)
    video_assets.write_avi(os.path.join(res, "video", "tone.avi"), True)


if __name__ == "__main__":
    main(sys.argv[1])
