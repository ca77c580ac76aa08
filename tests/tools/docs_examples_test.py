#!/usr/bin/env python3
"""Every Lua block of the docs runs in kite-app and does what it says, and
every shell block runs as a game writer would run it.

Usage: docs_examples_test.py KITE_APP

Each ```lua block of docs/*.md and of the API reference (docs/api/*.md, the
examples of the .about files) is the start script of a bundle that has the
sample game's res/ folder, run for 90 fixed frames on the null sound device:
the run must end with status 0, and no script error may be printed. An
example checks what its comments say with assert (a block without one checks
nothing and fails), so an example that no longer does what it says raises.

Each ```sh block of docs/*.md runs with bash twice in a folder of its own
that has the tree's samples/ and tools/ and build/app/kite-app (the one
given): both runs must end with status 0, the second finding what the first
left (a reference picture, say).
"""
import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
BLOCK = re.compile(r"^```lua\n(.*?)^```", re.S | re.M)
SHELL_BLOCK = re.compile(r"^```sh\n(.*?)^```", re.S | re.M)
ASSERT = re.compile(r"\bassert\s*\(")


def examples():
    paths = glob.glob(os.path.join(TOP, "docs", "*.md")) + glob.glob(os.path.join(TOP, "docs", "api", "*.md"))
    for path in sorted(paths):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for m in BLOCK.finditer(text):
            yield os.path.relpath(path, TOP), text.count("\n", 0, m.start()) + 1, m.group(1)


def shell_examples():
    for path in sorted(glob.glob(os.path.join(TOP, "docs", "*.md"))):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for m in SHELL_BLOCK.finditer(text):
            yield os.path.relpath(path, TOP), text.count("\n", 0, m.start()) + 1, m.group(1)


def run_shell(app, code):
    """The output of the block's second run, or None when both ended with 0."""
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "build", "app"))
        os.symlink(os.path.abspath(app), os.path.join(root, "build", "app", "kite-app"))
        for folder in ("samples", "tools"):
            os.symlink(os.path.join(TOP, folder), os.path.join(root, folder))
        env = dict(os.environ, KITE_AUDIO_DEVICE="null")
        for attempt in (1, 2):
            proc = subprocess.run(["bash", "-c", code], cwd=root, capture_output=True, text=True, env=env,
                                  timeout=300)
            if proc.returncode != 0:
                return "run %d: exit %d\n%s%s" % (attempt, proc.returncode, proc.stdout[-3000:], proc.stderr[-2000:])
    return None


def run(app, code):
    with tempfile.TemporaryDirectory() as root:
        bundle = os.path.join(root, "bundle")
        shutil.copytree(os.path.join(TOP, "samples", "game", "res"), os.path.join(bundle, "res"))
        for folder in ("src/start", "src/NO_UPDATE"):
            os.makedirs(os.path.join(bundle, folder))
        open(os.path.join(bundle, "src", "NO_UPDATE", "NO_UPDATE"), "w").close()
        with open(os.path.join(bundle, "src", "start", "main.lua"), "w") as f:
            f.write(code)
        documents = os.path.join(root, "documents")
        env = dict(os.environ, KITE_AUDIO_DEVICE="null")
        return subprocess.run([app, "--bundle", bundle, "--documents", documents, "--frames", "90", "--fixed-dt"],
                              capture_output=True, text=True, env=env, timeout=120)


def report(stderr):
    """The end of stderr, or a sanitizer's report whole (its first stacks say
    where the fault is)."""
    at = min((i for i in (stderr.find("WARNING: ThreadSanitizer"), stderr.find("ERROR: AddressSanitizer"),
                           stderr.find("runtime error:")) if i >= 0), default=-1)
    return stderr[at:at + 20000] if at >= 0 else stderr[-2000:]


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    found = list(examples())
    failed = 0
    # Every module's page has an example at least.
    for page in sorted(glob.glob(os.path.join(TOP, "docs", "api", "*.md"))):
        name = os.path.relpath(page, TOP)
        if os.path.basename(page) not in ("README.md", "types.md", "constants.md") and \
                not any(path == name for path, _, _ in found):
            failed += 1
            print("%s: no example (an 'example' of a class in its .about file)" % name)
    # The examples run side by side: each is a process of its own.
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(8, os.cpu_count() or 1))) as pool:
        runs = list(pool.map(lambda example: run(argv[1], example[2]), found))
    for (path, line, code), proc in zip(found, runs):
        if not ASSERT.search(code):
            failed += 1
            print("%s:%d: the example checks nothing (no assert)" % (path, line))
        elif proc.returncode != 0 or "[LUA ERROR]" in proc.stdout or "script error:" in proc.stdout:
            failed += 1
            print("%s:%d: the example fails (exit %d)\n%s%s" % (path, line, proc.returncode,
                                                                  proc.stdout[-3000:], report(proc.stderr)))
    shells = list(shell_examples())
    for path, line, code in shells:
        problem = run_shell(argv[1], code)
        if problem:
            failed += 1
            print("%s:%d: the shell example fails, %s" % (path, line, problem))
    print("%d examples, %d shell examples, %d failed" % (len(found), len(shells), failed))
    return 1 if failed or not found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
