#!/usr/bin/env python3
"""Kite's Lua bunnymark against the same bunnymark on LÖVE 11.4.

Runs bench/bunnymark-bundle through kite-app as a game runs (with --fixed-dt,
in an X11 window and headless) and bench/peers/love-bunnymark through LÖVE (in
a window), one process per probe, the engines taking turns probe by probe so
that a changing machine load touches them alike. Each probe is the median
frame of one run (after its warm-up); a figure is the median of --repeats
probes. For each engine it finds the largest bunny count whose frame takes at
most the budget (16.7 ms): doubling from --start, then halving the gap down to
1 % (at least 50 bunnies). It also measures every engine at the counts of
--at (default 10000), and --pairs K more Kite/LÖVE pairs at the first of them
one after the other, to show the noise. Prints a table and Kite's ratios to
LÖVE.

The engine gl-floor is no engine: build/bench/kite_gl_quad_floor drawing the
same N quads of the bunny's size, their vertices built once, with nothing else
in the frame (no update, no scene, no batching; headless, each frame flushed as
a headless swap does; --floor-feed picks how it feeds GL, default "lean", the
cheapest found; at scale 0.08 only). Its largest N is what GL alone allows on
this machine: no engine submitting through the same driver on one thread holds
more.

  python3 bench/peers/run_bunnymark.py --scale 0.08
  python3 bench/peers/run_bunnymark.py --scale 1 --engines kite-window,love-window

Starts Xvfb when DISPLAY is unset. Both engines draw through Mesa's llvmpipe,
whose rasteriser runs a thread per core: on a busy machine one thread taken
off its core holds up the whole frame, and --gl-threads (LP_NUM_THREADS)
fewer threads make the figures steadier, for both engines alike. LÖVE comes from `bash scripts/setup.sh
bench`, which this runs when `love` is missing.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BENCH = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(BENCH)
BUNDLE = os.path.join(BENCH, "bunnymark-bundle")
LOVE_GAME = os.path.join(BENCH, "peers", "love-bunnymark")
ENGINES = ("kite-window", "kite-headless", "love-window", "gl-floor")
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


def parse_median(engine, output):
    """The median frame in ms that a run of the engine printed, or None."""
    if engine == "gl-floor":
        # "<feed> <N> quads <mean> ms/frame  median <ms> ms  picture <hash>"
        fields = output.split()
        at = fields.index("median") + 1 if "median" in fields else len(fields)
        return fields[at] if at < len(fields) else None
    figures = parse_figure_line(output)
    return figures.get("median_ms") if figures else None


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
            command = [self.options.app, "--bundle", BUNDLE, "--documents", self.documents, "--fixed-dt",
                       "--frames", str(frames)]
            if engine == "kite-window":
                command.append("--window")
            return command
        if engine == "gl-floor":
            return [self.options.floor, "--quads=%d" % count, "--frames=%d" % self.options.frames,
                    "--feed=%s" % self.options.floor_feed, "--flush"]
        return [self.options.love, LOVE_GAME]

    def probe(self, engine, count):
        """The median frame in ms of one run of the engine with count bunnies."""
        env = dict(self.env)
        env.update({
            "KITE_BUNNYMARK_COUNT": str(count),
            "KITE_BUNNYMARK_SCALE": repr(self.options.scale),
            "KITE_BUNNYMARK_WARMUP": str(self.options.warmup),
            "KITE_BUNNYMARK_FRAMES": str(self.options.frames),
        })
        try:
            done = subprocess.run(self.command(engine, count), env=env, cwd=ROOT, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=PROBE_TIMEOUT, text=True, errors="replace")
        except subprocess.TimeoutExpired:
            raise ProbeError("%s with %d bunnies took over %d s" % (engine, count, PROBE_TIMEOUT))
        median = parse_median(engine, done.stdout)
        if done.returncode != 0 or median is None:
            tail = "\n".join(done.stdout.splitlines()[-15:])
            raise ProbeError("%s with %d bunnies gave no figure (exit %d):\n%s" % (engine, count, done.returncode, tail))
        return float(median)

    def figures(self, counts):
        """Median of the repeats per engine for the given {engine: count}, the
        engines taking turns: {engine: (median, [probes])}."""
        probes = {engine: [] for engine in counts}
        for _ in range(self.options.repeats):
            for engine, count in counts.items():
                probes[engine].append(self.probe(engine, count))
        return {engine: (statistics.median(values), values) for engine, values in probes.items()}


class Search:
    """The largest count within the budget: doubling, then halving the gap."""

    def __init__(self, start):
        self.count = start  # the next count to probe
        self.held, self.held_ms = 0, None  # the largest count seen within the budget
        self.over = 0  # the smallest count seen over it (0: none yet)

    def done(self):
        if self.over == 0:
            return False
        if self.held == 0:
            return self.over <= 1
        return self.over - self.held <= max(50, self.held // 100)

    def record(self, ms, budget):
        if ms <= budget:
            self.held, self.held_ms = self.count, ms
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
    parser.add_argument("--love", default="love", help="the LÖVE program (default: love on PATH)")
    parser.add_argument("--floor", default=os.path.join(ROOT, "build", "bench", "kite_gl_quad_floor"),
                        help="the GL floor program")
    parser.add_argument("--floor-feed", default="lean", help="the floor's way of feeding GL (default: lean)")
    parser.add_argument("--engines", help="which of %s (default: all; gl-floor at scale %g only)"
                        % (", ".join(ENGINES), FLOOR_SCALE))
    parser.add_argument("--repeats", type=int, default=3, help="probes per figure, their median taken (default 3)")
    parser.add_argument("--warmup", type=int, default=30, help="untimed frames at each run's start (default 30)")
    parser.add_argument("--frames", type=int, default=120, help="timed frames of each run (default 120)")
    parser.add_argument("--budget", type=float, default=1000.0 / 60, help="frame budget in ms (default 16.7)")
    parser.add_argument("--start", type=int, default=1000, help="the search's first count (default 1000)")
    parser.add_argument("--at", default="10000", help="counts measured on every engine, comma-separated ('' for none)")
    parser.add_argument("--pairs", type=int, default=0, help="Kite/LÖVE pairs repeated at the first --at count")
    parser.add_argument("--gl-threads", type=int, help="llvmpipe's rasteriser threads (default: its own, one per core)")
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

    env = dict(os.environ)
    env.setdefault("KITE_AUDIO_DEVICE", "null")
    if options.gl_threads is not None:
        if options.gl_threads < 0:
            parser.error("--gl-threads takes 0 or more")
        env["LP_NUM_THREADS"] = str(options.gl_threads)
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


def report(runner, options, engines, at):
    started = time.time()
    print("bunnymark at scale %g, 480 x 320, budget %.1f ms; each figure the median of %d runs' median frames "
          "(%d timed after %d); llvmpipe threads: %s" % (options.scale, options.budget, options.repeats, options.frames,
                                                         options.warmup, runner.env.get("LP_NUM_THREADS", "its own")),
          flush=True)

    fixed = {}
    for count in at:
        figures = runner.figures({engine: count for engine in engines})
        for engine in engines:
            fixed[(engine, count)] = figures[engine][0]
            print("  %-14s %6d bunnies: %7.2f ms  (runs: %s)" % (engine, count, figures[engine][0],
                                                               ", ".join("%.2f" % v for v in figures[engine][1])),
                  flush=True)

    if options.pairs > 0 and at:
        pair = [engine for engine in ("kite-window", "love-window") if engine in engines] or engines[:2]
        print("noise: %d pairs of %s one after the other at %d bunnies" % (options.pairs, " / ".join(pair), at[0]))
        for i in range(options.pairs):
            values = [runner.probe(engine, at[0]) for engine in pair]
            print("  pair %d: %s" % (i + 1, "  ".join("%s %.2f ms" % (e, v) for e, v in zip(pair, values))),
                  flush=True)

    searches = {}
    if not options.no_search:
        searches = {engine: Search(options.start) for engine in engines}
        while True:
            pending = {engine: s.count for engine, s in searches.items() if not s.done()}
            if not pending:
                break
            figures = runner.figures(pending)
            for engine, count in pending.items():
                ms = figures[engine][0]
                searches[engine].record(ms, options.budget)
                print("  %-14s %6d bunnies: %7.2f ms %s" % (engine, count, ms,
                                                            "within" if ms <= options.budget else "over"),
                      flush=True)

    print()
    columns = ["engine", "largest N", "ms there"] + ["ms at %d" % count for count in at]
    rows = []
    for engine in engines:
        row = [engine]
        if engine in searches:
            s = searches[engine]
            row += [str(s.held), "%.2f" % s.held_ms if s.held_ms is not None else "-"]
        else:
            row += ["-", "-"]
        row += ["%.2f" % fixed[(engine, count)] for count in at]
        rows.append(row)
    widths = [max(len(columns[i]), *(len(row[i]) for row in rows)) for i in range(len(columns))]
    print("  ".join(c.ljust(w) for c, w in zip(columns, widths)))
    for row in rows:
        print("  ".join(c.ljust(w) for c, w in zip(row, widths)))
    if "love-window" in engines:
        for engine in engines:
            if engine == "love-window":
                continue
            parts = []
            if engine in searches and searches["love-window"].held:
                parts.append("largest N %.2fx" % (searches[engine].held / searches["love-window"].held))
            for count in at:
                parts.append("frame at %d %.2fx" % (count, fixed[(engine, count)] / fixed[("love-window", count)]))
            print("%s / love-window: %s" % (engine, ", ".join(parts)))
    print("(%.0f s)" % (time.time() - started))


if __name__ == "__main__":
    main()
