#!/usr/bin/env python3
"""Memory a bunny costs on Kite and on LÖVE 11.4, and where Kite's goes.

Runs the bunnymark (bench/bunnymark-bundle on kite-app, in a window and
headless; bench/peers/love-bunnymark on LÖVE) at two bunny counts, the
engines and counts taking turns run by run, pinned to the same cores
(--cpus), and reads each run's figure line (bench/lua/bunnymark_run.lua): the
resident memory once the frames are timed, its peak, the live Lua heap, the
mean frame and the process's CPU time a frame. GL alone (build/bench/kite_gl_quad_floor drawing as many
prepared quads of the bunny's size, with at most two frames in flight as
Kite's views allow, and as gl-floor-finish ending every frame with glFinish)
gives the driver's own part: its peak resident memory, read from the kernel
when it exits. A bunny's cost is the growth between the two counts over the
bunnies added: the whole process's, the Lua heap's (the script's table and
the sprite's Lua value) and the rest (the engine's objects and the driver's
memory for the frames in flight). --sprite-bytes, the size of one Kite
sprite object, is taken out of Kite's rest to leave what the renderer and the
driver hold. Prints the medians over --repeats runs with their spread, and
the machine's load before and after. --app-before adds an older tree's
kite-app to the turns (kite-window-before, kite-headless-before; its sprite
object's size --sprite-bytes-before).

  python3 bench/peers/run_memory.py --cpus 0-3
  python3 bench/peers/run_memory.py --counts 1000,80000 --repeats 5
  python3 bench/peers/run_memory.py --cpus 0-1 --app-before /tmp/old/kite-app

Starts Xvfb when DISPLAY is unset; LÖVE comes from `bash scripts/setup.sh
bench`, which this runs when `love` is missing.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_bunnymark import ROOT, Runner, ensure_love, parse_cpus, parse_figure_line, start_xvfb  # noqa: E402
from run_startup import uptime  # noqa: E402

ENGINES = ("kite-window", "kite-headless", "love-window", "gl-floor", "gl-floor-finish")
RUN_TIMEOUT = 300


def run_floor(runner, engine, count):
    """GL alone's peak resident memory with count quads, as run() gives it."""
    options = runner.options
    command = [options.floor, "--quads=%d" % count, "--frames=%d" % (options.warmup + options.frames), "--feed=lean"]
    if engine == "gl-floor":
        command.append("--flush")
    cpus = options.cpu_list
    process = subprocess.Popen(command, env=runner.env, cwd=ROOT, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL,
                               preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit("run_memory: %s with %d quads failed (status %d)" % (engine, count, status))
    return {"rss_kb": float(usage.ru_maxrss), "hwm_kb": float(usage.ru_maxrss), "lua_kb": 0.0, "mean_ms": float("nan"),
            "cpu_ms": float("nan")}


def run(runner, engine, count):
    """The figure line's fields of one run with count bunnies."""
    if engine.startswith("gl-floor"):
        return run_floor(runner, engine, count)
    options = runner.options
    env = dict(runner.env)
    env.update({"KITE_BUNNYMARK_COUNT": str(count), "KITE_BUNNYMARK_SCALE": repr(options.scale),
                "KITE_BUNNYMARK_WARMUP": str(options.warmup), "KITE_BUNNYMARK_FRAMES": str(options.frames)})
    cpus = options.cpu_list
    done = subprocess.run(runner.command(engine, count), env=env, cwd=ROOT, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=RUN_TIMEOUT, text=True, errors="replace",
                          preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
    figures = parse_figure_line(done.stdout)
    if done.returncode != 0 or not figures or "rss_kb" not in figures:
        sys.exit("run_memory: %s with %d bunnies gave no figure (exit %d):\n%s" %
                 (engine, count, done.returncode, "\n".join(done.stdout.splitlines()[-15:])))
    result = {key: float(figures[key]) for key in ("rss_kb", "hwm_kb", "lua_kb", "mean_ms")}
    result["cpu_ms"] = float(figures.get("cpu_ms", "nan"))
    return result


def spread(values, unit="B"):
    return "%7.0f %s (%.0f-%.0f)" % (statistics.median(values), unit, min(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--counts", default="1000,80000", help="the two bunny counts (default 1000,80000)")
    parser.add_argument("--scale", type=float, default=0.08, help="every bunny's scale (default 0.08)")
    parser.add_argument("--repeats", type=int, default=3, help="runs of each engine at each count (default 3)")
    parser.add_argument("--engines", default=",".join(ENGINES), help="which of %s" % ", ".join(ENGINES))
    parser.add_argument("--warmup", type=int, default=30, help="untimed frames at each run's start (default 30)")
    parser.add_argument("--frames", type=int, default=60, help="timed frames of each run (default 60)")
    parser.add_argument("--sprite-bytes", type=int, default=832, help="one Kite sprite object's size (sizeof)")
    parser.add_argument("--app", default=os.path.join(ROOT, "build", "app", "kite-app"), help="the kite-app to run")
    parser.add_argument("--app-before", help="another kite-app (an older tree's) run as kite-window-before and "
                        "kite-headless-before, taking turns with the rest")
    parser.add_argument("--sprite-bytes-before", type=int, default=1216,
                        help="the sprite object's size in --app-before (default 1216, as it was before 832)")
    parser.add_argument("--floor", default=os.path.join(ROOT, "build", "bench", "kite_gl_quad_floor"),
                        help="GL alone's program")
    parser.add_argument("--love", default="love", help="the LÖVE program (default: love on PATH)")
    parser.add_argument("--cpus", help="the cores every run is pinned to, as taskset lists them ('0-3')")
    options = parser.parse_args()
    low, high = (int(text) for text in options.counts.split(","))
    engines = [name for name in options.engines.split(",") if name]
    if any(name not in ENGINES for name in engines):
        sys.exit("run_memory: engines are %s" % ", ".join(ENGINES))
    if options.app_before:
        engines += [name + "-before" for name in engines if name.startswith("kite")]
    options.cpu_list = parse_cpus(options.cpus) if options.cpus else None
    if "love-window" in engines:
        options.love = ensure_love(options)

    env = dict(os.environ)
    if options.cpu_list:
        env["LP_NUM_THREADS"] = str(len(options.cpu_list))
    server = None
    if not env.get("DISPLAY"):
        server, env["DISPLAY"] = start_xvfb()
    runner = Runner(options, env)
    runner.documents = tempfile.mkdtemp(prefix="kite-memory-")
    try:
        print("load before: " + uptime(), flush=True)
        runs = {(engine, count): [] for engine in engines for count in (low, high)}
        for repeat in range(options.repeats):
            order = engines[repeat % len(engines):] + engines[:repeat % len(engines)]
            for engine in order:
                for count in (low, high):
                    runs[(engine, count)].append(run(runner, engine, count))
        print("load after:  " + uptime())
    finally:
        if server:
            server.kill()
            server.wait()

    added = high - low
    print("a bunny's memory from %d to %d bunnies, %d runs each: median (lowest-highest)" % (low, high, options.repeats))
    for engine in engines:
        pairs = list(zip(runs[(engine, low)], runs[(engine, high)]))
        whole = [(b["rss_kb"] - a["rss_kb"]) * 1024 / added for a, b in pairs]
        peak = [(b["hwm_kb"] - a["hwm_kb"]) * 1024 / added for a, b in pairs]
        lua = [(b["lua_kb"] - a["lua_kb"]) * 1024 / added for a, b in pairs]
        rest = [w - l for w, l in zip(whole, lua)]
        frame = [b["mean_ms"] for _, b in pairs]
        cpu = [b["cpu_ms"] for _, b in pairs]
        print("  %s" % engine)
        print("    resident     %s   peak %s" % (spread(whole), spread(peak)))
        if engine.startswith("gl-floor"):
            continue
        print("    Lua heap     %s" % spread(lua))
        print("    the rest     %s" % spread(rest))
        if engine.startswith("kite"):
            sprite = options.sprite_bytes_before if engine.endswith("-before") else options.sprite_bytes
            print("    less the sprite object (%d B): %s" % (sprite, spread([r - sprite for r in rest])))
        print("    frame at %d  %s   CPU a frame %s" % (high, spread(frame, "ms"), spread(cpu, "ms")))


if __name__ == "__main__":
    main()
