#!/usr/bin/env python3
"""Kite's Lua bunnymark against the same bunnymark on LÖVE 11.4.

Runs bench/bunnymark-bundle through kite-app as a game runs (with --fixed-dt,
in an X11 window and headless) and bench/peers/love-bunnymark through LÖVE (in
a window), one process per probe, the engines taking turns probe by probe so
that a changing machine load touches them alike. Each probe is the mean
frame of one run (after its warm-up: the timed frames' time over their count,
the rate at which frames are delivered; --statistic median takes the median
frame instead); a figure is the median of --repeats probes. For each engine
it finds the largest bunny count whose frames take at most the budget (16.7
ms): doubling from --start, then halving the gap down to 1 % (at least 50
bunnies); a step whose figure lies within 8 % of the budget is probed
--repeats times more and decided on the median of both rounds (a window's
frame stays near the budget over a wide range of counts, where one noisy
figure would end the search). It also measures every engine at the counts of
--at (default 10000), and --pairs K more Kite/LÖVE pairs at the first of them
one after the other, to show the noise. Prints a table and Kite's ratios to
LÖVE.

Kite runs as kite-window and kite-headless, each with its GL thread (as
kite-app runs by default) and as kite-window-nogl and kite-headless-nogl
without it (KITE_GL_THREAD=0); --app-before adds an older tree's kite-app to
the turns as each of them with -before added to its name. Beside each frame time it gives the CPU time a
frame (bench/lua/thread_cpu.lua, read inside the process over the timed
frames): the whole process's, the part outside llvmpipe's rasteriser
threads, and each thread kind's (main, Kite's GL thread, Kite's visiting and
filling workers, the rasteriser), with the context switches a frame; a load
that slows the frames disturbs these far less. --cpus pins every probe to the
same cores (and, unless --gl-threads says otherwise, gives llvmpipe as many
threads as cores).

The engine gl-floor is no engine: build/bench/kite_gl_quad_floor drawing the
same N quads of the bunny's size, their vertices built once, with nothing else
in the frame (no update, no scene, no batching; headless, each frame flushed as
a headless swap does, and at most two frames undrawn as the headless view and
the window allow, so that a frame counts once it is drawn, not handed on;
--floor-feed picks how it feeds GL, default "lean", the cheapest found; at
scale 0.08 only). Its largest N is what GL alone allows on this machine: no
engine submitting through the same driver on one thread holds more.

  python3 bench/peers/run_bunnymark.py --scale 0.08
  python3 bench/peers/run_bunnymark.py --scale 1 --engines kite-window,love-window

Starts Xvfb when DISPLAY is unset. Both engines draw through Mesa's llvmpipe,
whose rasteriser runs a thread per core: on a busy machine one thread taken
off its core holds up the whole frame, and --gl-threads (LP_NUM_THREADS)
fewer threads make the figures steadier, for both engines alike. LÖVE comes from `bash scripts/setup.sh
bench`, which this runs when `love` is missing.
"""

import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# A search step whose figure lies within this share of the budget is probed
# again.
NEAR_BUDGET = 0.08

BENCH = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(BENCH)
BUNDLE = os.path.join(BENCH, "bunnymark-bundle")
LOVE_GAME = os.path.join(BENCH, "peers", "love-bunnymark")
ENGINES = ("kite-window", "kite-headless", "kite-window-nogl", "kite-headless-nogl", "love-window", "gl-floor")
# The CPU fields of the figure line, by thread kind (bench/lua/thread_cpu.lua).
CPU_KINDS = ("main", "gl", "workers", "raster", "other")
PROBE_TIMEOUT = 300
FLOOR_SCALE = 0.08


class ProbeError(RuntimeError):
    pass


def parse_figure_line(output):
    """The key=value pairs of the 'bunnymark:' line in the output."""
    for line in output.splitlines():
        if line.startswith("bunnymark: "):
            return dict(field.split("=", 1) for field in line[len("bunnymark: "):].split() if "=" in field)
    return None


# A frame's median hides the frames that wait: where flushed frames queue in
# llvmpipe (headless, and GL alone), most frames return at once and every few
# frames one waits for the queue, so at 90,000 quads GL alone's median frame is
# 17 ms while it delivers a frame every 40 ms. The mean is what a game's frame
# rate sees.
STATISTICS = ("mean", "median")


def parse_frame(engine, output, statistic):
    """The mean or median frame in ms that a run of the engine printed, or None."""
    if engine == "gl-floor":
        # "<feed> <N> quads <mean> ms/frame  median <ms> ms  cpu <ms> ms/frame (main <ms>)  picture <hash>"
        fields = output.split()
        if "ms/frame" not in fields:
            return None
        if statistic == "mean":
            return fields[fields.index("ms/frame") - 1]
        at = fields.index("median") + 1 if "median" in fields else len(fields)
        return fields[at] if at < len(fields) else None
    figures = parse_figure_line(output)
    return figures.get(statistic + "_ms") if figures else None


def floor_figures(output):
    """GL alone's CPU a frame ("cpu <ms> ms/frame (main <ms>)") as the engines'
    figure line gives it: its main thread, and the rest the rasteriser's
    threads; {} without it."""
    fields = output.split()
    try:
        at = fields.index("cpu")
        cpu, main = float(fields[at + 1]), float(fields[at + 4].rstrip(")"))
    except (ValueError, IndexError):
        return {}
    figures = {"cpu_%s_ms" % kind: 0.0 for kind in CPU_KINDS}
    figures.update({"cpu_ms": cpu, "cpu_main_ms": main, "cpu_raster_ms": cpu - main})
    return figures


def parse_cpu(engine, output):
    """The CPU figures a frame of the figure line: {"cpu": ms, "main": ms, ...,
    "outside": ms outside the rasteriser, "switches": n}, or None."""
    figures = floor_figures(output) if engine == "gl-floor" else parse_figure_line(output) or {}
    if "cpu_ms" not in figures:
        return None
    cpu = {"cpu": float(figures["cpu_ms"]), "switches": float(figures.get("switches", "nan"))}
    for kind in CPU_KINDS:
        cpu[kind] = float(figures.get("cpu_%s_ms" % kind, "nan"))
        cpu["switches_" + kind] = float(figures.get("switches_" + kind, "nan"))
    cpu["outside"] = cpu["cpu"] - cpu["raster"]
    return cpu


def median_cpu(readings):
    """Field by field, the median of the probes' CPU figures; None without any."""
    readings = [r for r in readings if r]
    if not readings:
        return None
    return {key: statistics.median(r[key] for r in readings) for key in readings[0]}


def parse_cpus(text):
    """The cores of a list like "0-3" or "0,2,4-5"."""
    cores = set()
    for part in text.split(","):
        part = part.strip()
        if not part:
            continue
        low, _, high = part.partition("-")
        first, last = int(low), int(high or low)
        if first < 0 or last < first:
            raise ValueError(part)
        cores.update(range(first, last + 1))
    if not cores:
        raise ValueError(text)
    return sorted(cores)


class Runner:
    def __init__(self, options, env):
        self.options = options
        self.env = env
        self.documents = tempfile.mkdtemp(prefix="kite-bunnymark-")

    def command(self, engine, count):
        if engine.startswith("kite"):
            # The warm-up, the timed frames, the one that ends the last of
            # them, and one to spare; LÖVE's peer quits by itself.
            frames = self.options.warmup + self.options.frames + 2
            app = self.options.app_before if engine.endswith("-before") else self.options.app
            command = [app, "--bundle", BUNDLE, "--documents", self.documents, "--fixed-dt",
                       "--frames", str(frames)]
            if engine.startswith("kite-window"):
                command.append("--window")
            return command
        if engine == "gl-floor":
            return [self.options.floor, "--quads=%d" % count, "--frames=%d" % self.options.frames,
                    "--feed=%s" % self.options.floor_feed, "--flush"]
        return [self.options.love, LOVE_GAME]

    def probe(self, engine, count):
        """One run of the engine with count bunnies: (its mean or median frame
        in ms, its CPU figures a frame or None)."""
        env = dict(self.env)
        env.update({
            "KITE_BUNNYMARK_COUNT": str(count),
            "KITE_BUNNYMARK_SCALE": repr(self.options.scale),
            "KITE_BUNNYMARK_WARMUP": str(self.options.warmup),
            "KITE_BUNNYMARK_FRAMES": str(self.options.frames),
        })
        if engine.startswith("kite"):
            env["KITE_GL_THREAD"] = "0" if "-nogl" in engine else "1"
        cpus = self.options.cpu_list
        try:
            done = subprocess.run(self.command(engine, count), env=env, cwd=ROOT, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=PROBE_TIMEOUT, text=True, errors="replace",
                                  preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
        except subprocess.TimeoutExpired:
            raise ProbeError("%s with %d bunnies took over %d s" % (engine, count, PROBE_TIMEOUT))
        frame = parse_frame(engine, done.stdout, self.options.statistic)
        if done.returncode != 0 or frame is None:
            tail = "\n".join(done.stdout.splitlines()[-15:])
            raise ProbeError("%s with %d bunnies gave no figure (exit %d):\n%s" % (engine, count, done.returncode, tail))
        return float(frame), parse_cpu(engine, done.stdout)

    def figures(self, counts):
        """Median of the repeats per engine for the given {engine: count}, the
        engines taking turns: {engine: (median, [probes], median CPU figures)}."""
        probes = {engine: [] for engine in counts}
        cpu = {engine: [] for engine in counts}
        for _ in range(self.options.repeats):
            for engine, count in counts.items():
                ms, reading = self.probe(engine, count)
                probes[engine].append(ms)
                cpu[engine].append(reading)
        return {engine: (statistics.median(values), values, median_cpu(cpu[engine]))
                for engine, values in probes.items()}


class Search:
    """The largest count within the budget: doubling, then halving the gap."""

    def __init__(self, start):
        self.count = start  # the next count to probe
        self.held, self.held_ms = 0, None  # the largest count seen within the budget
        self.over = 0  # the smallest count seen over it (0: none yet)
        self.held_cpu = None  # the CPU figures a frame there

    def done(self):
        if self.over == 0:
            return False
        if self.held == 0:
            return self.over <= 1
        return self.over - self.held <= max(50, self.held // 100)

    def record(self, ms, budget, cpu=None):
        if ms <= budget:
            self.held, self.held_ms, self.held_cpu = self.count, ms, cpu
        else:
            self.over = self.count
        if self.over == 0:
            self.count *= 2
        else:
            self.count = self.held + (self.over - self.held) // 2


def start_xvfb():
    """An Xvfb server on a free display: (process, ':N')."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-noreset",
                               "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        sys.exit("run_bunnymark: Xvfb did not start")
    return server, ":" + number


def ensure_love(options):
    found = shutil.which(options.love)
    if found:
        return found
    print("run_bunnymark: LÖVE is missing; installing it with scripts/setup.sh bench", flush=True)
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "setup.sh"), "bench"], check=True)
    found = shutil.which(options.love)
    if not found:
        sys.exit("run_bunnymark: '%s' is still not on PATH after scripts/setup.sh bench" % options.love)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scale", type=float, default=0.08, help="every bunny's scale (default 0.08)")
    parser.add_argument("--app", default=os.path.join(ROOT, "build", "app", "kite-app"), help="the kite-app to run")
    parser.add_argument("--app-before", help="another kite-app (an older tree's) run as each Kite engine with "
                        "-before added to its name, taking turns with the rest")
    parser.add_argument("--love", default="love", help="the LÖVE program (default: love on PATH)")
    parser.add_argument("--floor", default=os.path.join(ROOT, "build", "bench", "kite_gl_quad_floor"),
                        help="the GL floor program")
    parser.add_argument("--floor-feed", default="lean", help="the floor's way of feeding GL (default: lean)")
    parser.add_argument("--engines", help="which of %s (default: all; gl-floor at scale %g only)"
                        % (", ".join(ENGINES), FLOOR_SCALE))
    parser.add_argument("--repeats", type=int, default=3, help="probes per figure, their median taken (default 3)")
    parser.add_argument("--statistic", choices=STATISTICS, default="mean",
                        help="a probe's figure: its mean frame (the default: frames delivered) or its median frame")
    parser.add_argument("--warmup", type=int, default=30, help="untimed frames at each run's start (default 30)")
    parser.add_argument("--frames", type=int, default=120, help="timed frames of each run (default 120)")
    parser.add_argument("--budget", type=float, default=1000.0 / 60, help="frame budget in ms (default 16.7)")
    parser.add_argument("--start", type=int, default=1000, help="the search's first count (default 1000)")
    parser.add_argument("--at", default="10000", help="counts measured on every engine, comma-separated ('' for none)")
    parser.add_argument("--pairs", type=int, default=0, help="Kite/LÖVE pairs repeated at the first --at count")
    parser.add_argument("--gl-threads", type=int, help="llvmpipe's rasteriser threads (default: one per core of "
                        "--cpus, else its own, one per core)")
    parser.add_argument("--cpus", help="the cores every probe runs on, as taskset lists them ('0-3', '0,2'; "
                        "default: any)")
    parser.add_argument("--no-search", action="store_true", help="only the --at counts and the pairs")
    options = parser.parse_args()

    # The floor's quads are the bunny's at scale 0.08, so by default it joins
    # only runs at that scale.
    default_engines = ",".join(e for e in ENGINES if e != "gl-floor" or options.scale == FLOOR_SCALE)
    engines = [name for name in (options.engines or default_engines).split(",") if name]
    if "gl-floor" in engines and options.scale != FLOOR_SCALE:
        parser.error("gl-floor draws the bunny at scale %g only" % FLOOR_SCALE)
    for name in engines:
        if name not in ENGINES:
            parser.error("unknown engine '%s' (%s)" % (name, ", ".join(ENGINES)))
    if options.app_before:
        engines += [name + "-before" for name in engines if name.startswith("kite")]
    if options.repeats < 1 or options.frames < 1 or options.warmup < 0 or options.start < 1 or not options.scale > 0:
        parser.error("--repeats, --frames and --start take 1 or more, --warmup 0 or more, --scale above 0")
    try:
        at = [int(text) for text in options.at.split(",") if text.strip()]
    except ValueError:
        parser.error("--at takes whole numbers, comma-separated")
    if any(engine.startswith("kite") for engine in engines) and not os.access(options.app, os.X_OK):
        sys.exit("run_bunnymark: no kite-app at %s (build it: ninja -C build kite-app)" % options.app)
    if "love-window" in engines:
        options.love = ensure_love(options)
    if "gl-floor" in engines and not os.access(options.floor, os.X_OK):
        sys.exit("run_bunnymark: no GL floor at %s (build it: ninja -C build kite_gl_quad_floor)" % options.floor)

    options.cpu_list = None
    if options.cpus:
        try:
            options.cpu_list = parse_cpus(options.cpus)
        except ValueError:
            parser.error("--cpus takes cores as taskset lists them, like 0-3 or 0,2")
        usable = os.sched_getaffinity(0)
        if not set(options.cpu_list) <= usable:
            parser.error("--cpus names cores this process may not use (it may use %s)"
                         % ",".join(str(c) for c in sorted(usable)))

    env = dict(os.environ)
    env.setdefault("KITE_AUDIO_DEVICE", "null")
    if options.gl_threads is not None:
        if options.gl_threads < 0:
            parser.error("--gl-threads takes 0 or more")
        env["LP_NUM_THREADS"] = str(options.gl_threads)
    elif options.cpu_list:
        env["LP_NUM_THREADS"] = str(len(options.cpu_list))
    xvfb = None
    if not env.get("DISPLAY") and any(engine.endswith("window") for engine in engines):
        xvfb, env["DISPLAY"] = start_xvfb()
        print("run_bunnymark: Xvfb on %s" % env["DISPLAY"], flush=True)
    runner = Runner(options, env)
    try:
        report(runner, options, engines, at)
    except ProbeError as error:
        sys.exit("run_bunnymark: %s" % error)
    finally:
        shutil.rmtree(runner.documents, ignore_errors=True)
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


def cpu_text(cpu):
    """A probe line's CPU part: the whole process, outside the rasteriser, the
    main thread, context switches; all a frame."""
    if not cpu:
        return ""
    switches = "" if math.isnan(cpu["switches"]) else ", %.0f switches" % cpu["switches"]
    return "  cpu %.2f ms (outside raster %.2f, main %.2f)%s" % (cpu["cpu"], cpu["outside"], cpu["main"], switches)


def print_table(columns, rows):
    widths = [max(len(columns[i]), *(len(row[i]) for row in rows)) for i in range(len(columns))]
    print("  ".join(c.ljust(w) for c, w in zip(columns, widths)))
    for row in rows:
        print("  ".join(c.ljust(w) for c, w in zip(row, widths)))


def print_cpu_table(title, entries):
    """entries: [(engine, count, ms, cpu)] with cpu the CPU figures a frame."""
    entries = [e for e in entries if e[3]]
    if not entries:
        return
    print()
    print(title)
    columns = ["engine", "N", "frame ms", "cpu ms", "outside raster"] + list(CPU_KINDS) + ["switches"] + [
        "sw " + kind for kind in CPU_KINDS]
    rows = []
    for engine, count, ms, cpu in entries:
        rows.append([engine, str(count), "%.2f" % ms, "%.2f" % cpu["cpu"], "%.2f" % cpu["outside"]]
                    + ["%.2f" % cpu[kind] for kind in CPU_KINDS] + ["%.1f" % cpu["switches"]]
                    + ["%.1f" % cpu["switches_" + kind] for kind in CPU_KINDS])
    print_table(columns, rows)


def cpu_ratios(engine, cpu, love):
    """Kite's CPU a frame against LÖVE's at the same count: the whole process,
    and outside the rasteriser against LÖVE's main thread."""
    if not cpu or not love:
        return []
    return ["cpu %.2fx" % (cpu["cpu"] / love["cpu"]),
            "outside raster / love main %.2fx" % (cpu["outside"] / love["main"])]


def report(runner, options, engines, at):
    started = time.time()
    print("bunnymark at scale %g, 480 x 320, budget %.1f ms; each figure the median of %d runs' %s frames "
          "(%d timed after %d); llvmpipe threads: %s; cores: %s" % (
              options.scale, options.budget, options.repeats, options.statistic, options.frames, options.warmup,
              runner.env.get("LP_NUM_THREADS", "its own"), options.cpus or "any"),
          flush=True)

    fixed = {}
    for count in at:
        figures = runner.figures({engine: count for engine in engines})
        for engine in engines:
            fixed[(engine, count)] = figures[engine][0], figures[engine][2]
            print("  %-18s %6d bunnies: %7.2f ms  (runs: %s)%s" % (
                engine, count, figures[engine][0], ", ".join("%.2f" % v for v in figures[engine][1]),
                cpu_text(figures[engine][2])), flush=True)

    if options.pairs > 0 and at:
        pair = [engine for engine in ("kite-window", "love-window") if engine in engines] or engines[:2]
        print("noise: %d pairs of %s one after the other at %d bunnies" % (options.pairs, " / ".join(pair), at[0]))
        for i in range(options.pairs):
            values = [runner.probe(engine, at[0]) for engine in pair]
            print("  pair %d: %s" % (i + 1, "  ".join("%s %.2f ms%s" % (e, v[0], cpu_text(v[1]))
                                                      for e, v in zip(pair, values))), flush=True)

    searches = {}
    if not options.no_search:
        searches = {engine: Search(options.start) for engine in engines}
        while True:
            pending = {engine: s.count for engine, s in searches.items() if not s.done()}
            if not pending:
                break
            figures = runner.figures(pending)
            # Near the budget a frame moves by more than it is from it: a
            # step that close is probed again and decided on both rounds.
            close = {engine: count for engine, count in pending.items()
                     if abs(figures[engine][0] - options.budget) < NEAR_BUDGET * options.budget}
            if close:
                again = runner.figures(close)
                for engine in close:
                    values = figures[engine][1] + again[engine][1]
                    figures[engine] = (statistics.median(values), values, figures[engine][2])
            for engine, count in pending.items():
                ms, cpu = figures[engine][0], figures[engine][2]
                searches[engine].record(ms, options.budget, cpu)
                print("  %-18s %6d bunnies: %7.2f ms %s%s" % (
                    engine, count, ms, "within" if ms <= options.budget else "over", cpu_text(cpu)), flush=True)

    print()
    columns = ["engine", "largest N", "ms there", "cpu ms there"] + ["ms at %d" % count for count in at]
    rows = []
    for engine in engines:
        row = [engine]
        if engine in searches:
            s = searches[engine]
            row += [str(s.held), "%.2f" % s.held_ms if s.held_ms is not None else "-",
                    "%.2f" % s.held_cpu["cpu"] if s.held_cpu else "-"]
        else:
            row += ["-", "-", "-"]
        row += ["%.2f" % fixed[(engine, count)][0] for count in at]
        rows.append(row)
    print_table(columns, rows)

    for count in at:
        print_cpu_table("CPU a frame at %d bunnies (ms; switches: context switches a frame, then by thread kind):"
                        % count,
                        [(engine, count) + fixed[(engine, count)] for engine in engines])
    if searches:
        print_cpu_table("CPU a frame at the largest N:",
                        [(engine, searches[engine].held, searches[engine].held_ms, searches[engine].held_cpu)
                         for engine in engines if searches[engine].held_ms is not None])

    if "love-window" in engines:
        print()
        for engine in engines:
            if engine == "love-window":
                continue
            parts = []
            if engine in searches and searches["love-window"].held:
                parts.append("largest N %.2fx" % (searches[engine].held / searches["love-window"].held))
            for count in at:
                ms, cpu = fixed[(engine, count)]
                love_ms, love_cpu = fixed[("love-window", count)]
                parts.append("frame at %d %.2fx" % (count, ms / love_ms))
                parts += ["%s at %d" % (ratio, count) for ratio in cpu_ratios(engine, cpu, love_cpu)]
            print("%s / love-window: %s" % (engine, ", ".join(parts)))
    if "gl-floor" in engines and searches and searches["gl-floor"].held:
        for engine in engines:
            if engine.startswith("kite") and engine in searches:
                print("%s / gl-floor: largest N %.2fx" % (engine, searches[engine].held / searches["gl-floor"].held))
    print("(%.0f s)" % (time.time() - started))


if __name__ == "__main__":
    main()
