#!/usr/bin/env python3
"""Writes the game scenarios' reference images anew from a build:
    python3 tools/update_scenario_references.py [BUILD_DIR] [AREA ...]
(default: build/, every area). Each scenario runs through BUILD_DIR's
kite-app as its test does, and its screenshots replace the PNGs in
tests/scenarios/AREA/reference/. Look at every changed image before
committing it; the results still have to match expected.txt.
"""
import os
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENARIOS = os.path.join(TOP, "tests", "scenarios")


def main(argv):
    build = os.path.abspath(argv[0] if argv else os.path.join(TOP, "build"))
    app = os.path.join(build, "app", "kite-app")
    if not os.access(app, os.X_OK):
        print("update_scenario_references: no kite-app in %s (build the target kite-app first)" % build)
        return 2
    areas = argv[1:] or sorted(n for n in os.listdir(SCENARIOS)
                               if os.path.exists(os.path.join(SCENARIOS, n, "make_assets.py")))
    # The sound writer some areas make their assets with, as their tests run it.
    environment = dict(os.environ, KITE_SOUND_WRITER=os.path.join(build, "tests", "kite_write_test_sound"))
    failed = []
    for area in areas:
        # An area with a native scenario program runs it in kite-app's place.
        program = os.path.join(build, "tests", "scenarios", "kite-scenario-" + area)
        runs = program if os.path.isdir(os.path.join(SCENARIOS, area, "program")) else app
        status = subprocess.call([sys.executable, os.path.join(SCENARIOS, "run_scenario.py"), "--app", runs,
                                  "--area", os.path.join(SCENARIOS, area),
                                  "--work", os.path.join(build, "tests", "scenarios", area), "--update-references"],
                                 env=environment)
        if status != 0:
            failed.append(area)
    subprocess.call(["git", "-C", TOP, "status", "--short", "--", SCENARIOS])
    if failed:
        print("update_scenario_references: the results of %s differ from expected.txt" % ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
