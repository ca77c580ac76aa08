#!/usr/bin/env python3
"""Runs one game scenario through the built kite-app and compares what it
saw with what is kept beside it.

    run_scenario.py --app KITE_APP --area tests/scenarios/AREA --work DIR [--update-references]

The area's bundle (src/, the shared Lua modules of common/ copied into its
src/, and res/ made by the area's make_assets.py) is laid out in DIR/bundle,
then kite-app runs it with a fresh DIR/documents, fixed steps and no other
set-up. The scenario ends the run itself once its last check is written;
it may ask to be started again (scenario.restart), with the same documents.
Its results.txt must equal expected.txt line for line, and each screenshot
(documents/NAME.png) must match reference/NAME.png: every channel within
the tolerance of tolerance.txt ("channel N" and "pixels N": the most a
channel may differ and how many pixels may differ by more; both 0 when the
file is missing, pixels then byte for byte). On failure the differences are
printed with the paths of the actual images, which stay in DIR for review.
With --update-references the screenshots become the references instead.

An area may keep a service.py beside its bundle: what the game needs from
outside the app (servers on 127.0.0.1, a sound device's settings). It runs
as "service.py DIR" before kite-app and writes NAME=VALUE lines, then an
empty line: the environment it gives kite-app (ports, settings files).
When kite-app has ended its standard input is closed; the lines it writes
then are check lines of its own, seen after the scenario's results.

An area may keep an options.txt beside its bundle: more kite-app options,
separated by white space, added to every run (--window: the game draws into
an X11 window on the DISPLAY its service gives, and takes that window's
input).

An area whose checks reach classes no script reaches (3D models) keeps a
native scenario program in program/: kite-app's start-up with steps of its
own, built by the tests tree as kite-scenario-AREA. --app then names that
program; it takes kite-app's arguments and writes the same results.txt and
screenshots.

An area may run a bundle of the tree instead of one of its own: bundle.txt
names its folder from the top of the tree. Its src/ is laid out with its
start script kept as src/start/bundle_main.lua; the area's src/ adds a
driver beside it (its own start script, which runs the bundle's), and its
make_assets.py makes res/ with that bundle's tools.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

# A ceiling only: every scenario ends its run itself, and what it waits for
# from other threads has a deadline in seconds.
FRAME_LIMIT = 100000
# The most runs of kite-app a scenario may ask for.
RUN_LIMIT = 3
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from compare_pictures import compare_images  # noqa: E402


def read_tolerance(area):
    tolerance = {"channel": 0, "pixels": 0}
    path = os.path.join(area, "tolerance.txt")
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                words = line.split("#")[0].split()
                if len(words) == 2 and words[0] in tolerance:
                    tolerance[words[0]] = int(words[1])
    return tolerance


def prepare_bundle(area, bundle):
    shutil.rmtree(bundle, ignore_errors=True)
    named = os.path.join(area, "bundle.txt")
    if os.path.exists(named):
        with open(named) as f:
            source = os.path.join(HERE, "..", "..", f.read().strip())
        shutil.copytree(os.path.join(source, "src"), os.path.join(bundle, "src"))
        start = os.path.join(bundle, "src", "start")
        os.rename(os.path.join(start, "main.lua"), os.path.join(start, "bundle_main.lua"))
        shutil.copytree(os.path.join(area, "src"), os.path.join(bundle, "src"), dirs_exist_ok=True)
    else:
        shutil.copytree(os.path.join(area, "src"), os.path.join(bundle, "src"))
    common = os.path.join(HERE, "common")
    for name in sorted(os.listdir(common)):
        if name.endswith(".lua"):
            shutil.copyfile(os.path.join(common, name), os.path.join(bundle, "src", name))
    res = os.path.join(bundle, "res")
    os.makedirs(res)
    subprocess.run([sys.executable, os.path.join(area, "make_assets.py"), res], check=True)


def read_options(area):
    path = os.path.join(area, "options.txt")
    return open(path).read().split() if os.path.exists(path) else []


def start_service(area, work):
    """(the service's process, the environment it gives kite-app), or
    (None, {}) for an area without one."""
    script = os.path.join(area, "service.py")
    if not os.path.exists(script):
        return None, {}
    service = subprocess.Popen([sys.executable, script, work], cwd=work, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, universal_newlines=True)
    environment = {}
    for line in service.stdout:
        line = line.rstrip("\n")
        if not line:
            break
        name, _, value = line.partition("=")
        environment[name] = value
    return service, environment


def end_service(service):
    """The check lines the service writes once kite-app has ended."""
    try:
        rest, _ = service.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        service.kill()
        rest, _ = service.communicate()
        return ["service: did not end"]
    lines = rest.splitlines()
    if service.returncode != 0:
        lines.append("service: ended with status %d" % service.returncode)
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--app", required=True)
    parser.add_argument("--area", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--update-references", action="store_true")
    args = parser.parse_args()
    area, work = os.path.abspath(args.area), os.path.abspath(args.work)
    name = os.path.basename(area)
    bundle, documents = os.path.join(work, "bundle"), os.path.join(work, "documents")

    if os.path.isdir(os.path.join(area, "program")) and os.path.basename(args.app) != "kite-scenario-" + name:
        print("FAILED the area has a scenario program: --app names kite-scenario-%s, not %s" % (name, args.app))
        return 1
    prepare_bundle(area, bundle)
    shutil.rmtree(documents, ignore_errors=True)
    os.makedirs(documents)
    service, environment = start_service(area, work)
    started = time.monotonic()
    command = [args.app, "--bundle", bundle, "--documents", documents, "--frames", str(FRAME_LIMIT), "--fixed-dt"]
    command += read_options(area)
    output = ""
    try:
        # A scenario that leaves "restart" in its documents is started again,
        # as a player starts a game again (once it has installed an update).
        for _ in range(RUN_LIMIT):
            run = subprocess.run(command, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300,
                                 env=dict(os.environ, **environment))
            output += run.stdout.decode("utf-8", "replace")
            restart = os.path.join(documents, "restart")
            if run.returncode != 0 or not os.path.exists(restart):
                break
            os.remove(restart)
    except BaseException:
        if service:
            service.kill()
        raise
    with open(os.path.join(work, "output.txt"), "w") as f:
        f.write(output)
    print("scenario %s: kite-app ran %.1f s, exit status %d (its output: %s)"
          % (name, time.monotonic() - started, run.returncode, os.path.join(work, "output.txt")))

    failures = []
    if run.returncode == 0 and os.path.exists(os.path.join(documents, "restart")):
        failures.append("the scenario asked to be started again after %d runs" % RUN_LIMIT)
    if run.returncode != 0:
        failures.append("kite-app ended with status %d; the end of its output:\n%s"
                        % (run.returncode, "\n".join(output.splitlines()[-30:])))

    results_path = os.path.join(documents, "results.txt")
    seen = open(results_path).read().splitlines() if os.path.exists(results_path) else []
    if service:
        seen += end_service(service)
    expected_path = os.path.join(area, "expected.txt")
    expected = open(expected_path).read().splitlines() if os.path.exists(expected_path) else []
    if seen != expected:
        lines = ["results differ from %s (- expected, + seen in %s):" % (expected_path, results_path)]
        for i in range(max(len(seen), len(expected))):
            e = expected[i] if i < len(expected) else None
            s = seen[i] if i < len(seen) else None
            if e != s:
                lines += (["- " + e] if e is not None else []) + (["+ " + s] if s is not None else [])
        failures.append("\n".join(lines))

    references = os.path.join(area, "reference")
    shots = sorted(n for n in os.listdir(documents) if n.endswith(".png"))
    kept = sorted(n for n in os.listdir(references) if n.endswith(".png")) if os.path.isdir(references) else []
    if args.update_references:
        shutil.rmtree(references, ignore_errors=True)
        os.makedirs(references)
        for shot in shots:
            shutil.copyfile(os.path.join(documents, shot), os.path.join(references, shot))
        print("scenario %s: references written: %s" % (name, ", ".join(shots)))
    else:
        tolerance = read_tolerance(area)
        for shot in sorted(set(shots) | set(kept)):
            actual, reference = os.path.join(documents, shot), os.path.join(references, shot)
            if shot not in shots:
                failures.append("screenshot %s was not taken (its reference: %s)" % (shot, reference))
            elif shot not in kept:
                failures.append("screenshot %s has no reference (kept for review: %s); "
                                "tools/update_scenario_references.py writes it" % (shot, actual))
            else:
                difference = compare_images(actual, reference, tolerance)
                if difference:
                    failures.append("screenshot %s: %s\n  actual: %s\n  reference: %s"
                                    % (shot, difference, actual, reference))

    for failure in failures:
        print("FAILED " + failure)
    print("scenario %s: %s" % (name, "failed" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
