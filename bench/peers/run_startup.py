#!/usr/bin/env python3
"""Kite's start-up to its first frame against LÖVE 11.4's, on the bunnymark.

Starts bench/bunnymark-bundle through kite-app (in a window, with its GL
thread as kite-app runs by default, and as kite-window-nogl without it) and
bench/peers/love-bunnymark through LÖVE, each with --count bunnies, no warm-up
and one timed frame, and times each process from its start to the figure line
it prints when its first frame has been drawn and the second begins (the same
point on both engines: bench/lua/bunnymark_run.lua), and to the process's
exit: LÖVE ends in the frame that prints the line, kite-app once it has
drawn that frame (--frames 3: a scheduled function first runs in the second
frame), so the exit and the time from the line to it take in the whole
shut-down. --count 0 is the trivial game: the bunny's
texture and nothing drawn. The engines take turns run by run, pinned to the
same cores (--cpus), --repeats runs each; it prints each engine's median,
lowest and highest of each time, the ratio of every Kite run to the LÖVE run
beside it, and the machine's load (uptime) before and after.

  python3 bench/peers/run_startup.py --cpus 0-3 --repeats 9
  python3 bench/peers/run_startup.py --count 0
  python3 bench/peers/run_startup.py --app-before /tmp/old/kite-app

Starts Xvfb when DISPLAY is unset; LÖVE comes from `bash scripts/setup.sh
bench`, which this runs when `love` is missing.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_bunnymark import BUNDLE, LOVE_GAME, ROOT, ensure_love, parse_cpus, start_xvfb  # noqa: E402

ENGINES = ("kite-window", "kite-window-nogl", "love-window")
RUN_TIMEOUT = 120


def command(options, engine, documents):
    if engine.startswith("kite"):
        app = options.app_before if engine.endswith("-before") else options.app
        # The frame before the scheduled clock first runs, the timed frame,
        # and the one that ends it.
        return [app, "--bundle", BUNDLE, "--documents", documents, "--fixed-dt", "--frames", "3", "--window"]
    return [options.love, LOVE_GAME]


def start_to_first_frame(options, engine, env, documents):
    """Milliseconds from the process's start to its figure line, and to its exit."""
    env = dict(env)
    env.update({"KITE_BUNNYMARK_COUNT": str(options.count), "KITE_BUNNYMARK_SCALE": repr(options.scale),
                "KITE_BUNNYMARK_WARMUP": "0", "KITE_BUNNYMARK_FRAMES": "1"})
    if engine.startswith("kite"):
        env["KITE_GL_THREAD"] = "0" if "-nogl" in engine else "1"
    cpus = options.cpu_list
    started = time.monotonic()
    process = subprocess.Popen(command(options, engine, documents), env=env, cwd=ROOT, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, errors="replace",
                               preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
    shown, lines = None, []
    for line in process.stdout:
        if shown is None and line.startswith("bunnymark: "):
            shown = (time.monotonic() - started) * 1000
        lines.append(line)
    try:
        code = process.wait(timeout=RUN_TIMEOUT)
        ended = (time.monotonic() - started) * 1000
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        code = "killed"
    if shown is None or code != 0:
        sys.exit("run_startup: %s gave no figure (exit %s):\n%s" % (engine, code, "".join(lines[-15:])))
    return shown, ended


def uptime():
    return subprocess.run(["uptime"], stdout=subprocess.PIPE, text=True).stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--count", type=int, default=1000, help="bunnies (default 1000; 0: the trivial game)")
    parser.add_argument("--scale", type=float, default=0.08, help="every bunny's scale (default 0.08)")
    parser.add_argument("--repeats", type=int, default=9, help="runs of each engine (default 9)")
    parser.add_argument("--engines", default=",".join(ENGINES), help="which of %s" % ", ".join(ENGINES))
    parser.add_argument("--app", default=os.path.join(ROOT, "build", "app", "kite-app"), help="the kite-app to run")
    parser.add_argument("--app-before", help="another kite-app (an older tree's) run as kite-window-before "
                        "and kite-window-nogl-before, taking turns with the rest")
    parser.add_argument("--love", default="love", help="the LÖVE program (default: love on PATH)")
    parser.add_argument("--gl-threads", type=int, help="llvmpipe's rasteriser threads (default: one per core of "
                        "--cpus, else llvmpipe's own choice)")
    parser.add_argument("--cpus", help="the cores every run is pinned to, as taskset lists them ('0-3')")
    options = parser.parse_args()
    engines = [name for name in options.engines.split(",") if name]
    unknown = [name for name in engines if name not in ENGINES]
    if unknown:
        sys.exit("run_startup: unknown engine %s" % ", ".join(unknown))
    if options.app_before:
        engines += [name + "-before" for name in engines if name.startswith("kite")]
    options.cpu_list = parse_cpus(options.cpus) if options.cpus else None
    if "love-window" in engines:
        options.love = ensure_love(options)

    env = dict(os.environ)
    threads = options.gl_threads or (len(options.cpu_list) if options.cpu_list else None)
    if threads:
        env["LP_NUM_THREADS"] = str(threads)
    server = None
    if not env.get("DISPLAY"):
        server, env["DISPLAY"] = start_xvfb()
    documents = tempfile.mkdtemp(prefix="kite-startup-")
    try:
        print("load before: " + uptime(), flush=True)
        runs = {engine: [] for engine in engines}
        for repeat in range(options.repeats):
            # Each round starts with the next engine, so none always runs first.
            order = engines[repeat % len(engines):] + engines[:repeat % len(engines)]
            for engine in order:
                runs[engine].append(start_to_first_frame(options, engine, env, documents))
        print("load after:  " + uptime())
    finally:
        if server:
            server.kill()
            server.wait()

    spans = (("start to first frame", lambda run: run[0]), ("start to exit", lambda run: run[1]),
             ("first frame to exit", lambda run: run[1] - run[0]))
    for title, span in spans:
        print("%s, %d bunnies, %d runs each (ms): median  lowest-highest" % (title, options.count, options.repeats))
        for engine in engines:
            times = [span(run) for run in runs[engine]]
            print("  %-24s %7.1f  %7.1f-%.1f" % (engine, statistics.median(times), min(times), max(times)))
        if "love-window" in runs:
            for engine in engines:
                if engine == "love-window":
                    continue
                ratios = sorted(span(k) / span(l) for k, l in zip(runs[engine], runs["love-window"]))
                print("  %s / LÖVE, run by run: median %.2fx, %.2f-%.2fx" %
                      (engine, statistics.median(ratios), ratios[0], ratios[-1]))


if __name__ == "__main__":
    main()
