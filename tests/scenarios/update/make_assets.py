#!/usr/bin/env python3
"""Makes the update scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
the start archive of the build the bundle ships (versions/1) and the
TrueType font the updated build draws its title with."""
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
import scenario_assets as assets  # noqa: E402


def write_start_archive(path, version):
    """A start archive of the scripts of versions/VERSION, by their names there."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    scripts = os.path.join(HERE, "versions", version)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for folder, _, names in sorted(os.walk(scripts)):
            for name in sorted(names):
                full = os.path.join(folder, name)
                archive.write(full, os.path.relpath(full, scripts))


def main(res):
    write_start_archive(os.path.join(res, "lib64", "start.zip"), "1")
    assets.copy_ttf(os.path.join(res, "fonts", "kite.ttf"))


if __name__ == "__main__":
    main(sys.argv[1])
